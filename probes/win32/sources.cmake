# SPDX-License-Identifier: MIT
# The Windows platform sources of tansaku_probes: kernel32, user32, the registry,
# iphlpapi, the LSA policy (advapi32) and the print spooler (winspool).
target_sources(tansaku_probes PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/win32_calls.h
    ${CMAKE_CURRENT_LIST_DIR}/win32_calls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32_platform.h
    ${CMAKE_CURRENT_LIST_DIR}/win32_platform.cpp
)
target_link_libraries(tansaku_probes PUBLIC iphlpapi advapi32 user32 winspool ws2_32)
