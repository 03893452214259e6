# SPDX-License-Identifier: MIT
# The settings dialog and the about box: logic, Qt views and the system-information
# launcher (tansaku_dialog_windows), and the two calls the main window makes, wired to
# this machine's desktop and to what the main window hands them (tansaku_dialogs).
add_library(tansaku_dialog_windows STATIC
    settings_dialog.h settings_dialog.cpp
    settings_dialog_qt.h settings_dialog_qt.cpp
    about_box.h about_box.cpp
    about_box_qt.h about_box_qt.cpp
    sys_info_launcher.h sys_info_launcher.cpp)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(tansaku_dialog_windows PRIVATE sys_info_launcher_linux.cpp)
endif()
target_link_libraries(tansaku_dialog_windows PUBLIC
    tansaku_settings tansaku_secret_store tansaku_ui tansaku_version tansaku_text
    Qt6::Widgets)

add_library(tansaku_dialogs STATIC dialogs.h dialogs.cpp)
target_link_libraries(tansaku_dialogs PUBLIC tansaku_dialog_windows)
