# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 (packages g++-mingw-w64-x86-64-posix
# and binutils-mingw-w64-x86-64). The "posix" compilers are the ones with std::thread and
# std::mutex. The runtime is linked statically, so that programs and DLLs need no
# libgcc, libstdc++ or libwinpthread files beside them.
# Programs that the build or its tests run go through Wine (wine-run.sh beside this file),
# in a Wine prefix of the build tree's own.
# mingw-w64-i686.cmake names the 32-bit compilers and includes this file.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED TANSAKU_MINGW_TRIPLE)
    set(TANSAKU_MINGW_TRIPLE x86_64-w64-mingw32)
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()
set(CMAKE_C_COMPILER ${TANSAKU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TANSAKU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TANSAKU_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TANSAKU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix)
