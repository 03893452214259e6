# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-i686-posix):
# the 32-bit Hikyaku.dll and hikyaku.exe, for the hosts that can load only a 32-bit
# component (32-bit Office macros, older compiled programs, SysWOW64\cscript.exe).
# Everything else is as in mingw-w64.cmake.
set(TANSAKU_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
