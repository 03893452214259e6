# SPDX-License-Identifier: MIT
# The Linux platform sources of tansaku_probes: they read /proc, /sys, /etc, /run and
# /var/lib, the kernel's interface list, CUPS and libblkid.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BLKID REQUIRED IMPORTED_TARGET blkid)

# printer_source.cpp loads libcups.so.2 on its first question to the print service
# (dlopen), so only the headers are needed to build (libcups2-dev).
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)

# system_bus.cpp loads libdbus-1.so.3 on its first connection to a bus (dlopen), so only
# the headers are needed to build (libdbus-1-dev).
pkg_check_modules(DBUS1 REQUIRED dbus-1)

target_sources(tansaku_probes PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/adapter_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lease_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux_platform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/membership_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/names_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/os_version_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printer_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resolver_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/network_manager_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_bus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uptime_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/volume_source.cpp
)
target_link_libraries(tansaku_probes PUBLIC Qt6::Core
                      PRIVATE PkgConfig::BLKID ${CMAKE_DL_LIBS})
# The screen of a running Qt GUI (UseQtGuiScreen), for the window part of the program.
# Qt6::GuiPrivate (qt6-base-private-dev): the platform screen's native pixel geometry.
add_library(tansaku_probes_qt STATIC ${CMAKE_CURRENT_LIST_DIR}/screen_source_qt.cpp)
target_link_libraries(tansaku_probes_qt PUBLIC tansaku_probes Qt6::Gui PRIVATE Qt6::GuiPrivate)
target_include_directories(tansaku_probes PRIVATE ${CUPS_INCLUDE_DIR} ${DBUS1_INCLUDE_DIRS})
