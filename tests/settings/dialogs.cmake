find_package(Qt6 REQUIRED COMPONENTS Test)

# The settings dialog and the about box: logic through test views, the Qt windows under
# the offscreen platform, the system-information launcher with real processes.
tansaku_add_gtest(settings_dialog_test
    SOURCES dialog_test.cpp dialog_qt_test.cpp about_box_test.cpp sys_info_launcher_test.cpp
            dialogs_wiring_test.cpp
    LIBS tansaku_dialogs Qt6::Test)
