# SPDX-License-Identifier: MIT
find_package(Qt6 REQUIRED COMPONENTS Test)

# The settings dialog and the about box: logic through test views, the Qt windows under
# the offscreen platform, the system-information launcher with real processes.
tansaku_add_gtest(settings_dialog_test
    SOURCES dialog_test.cpp dialog_qt_test.cpp about_box_test.cpp sys_info_launcher_test.cpp
            dialogs_wiring_test.cpp
    LIBS tansaku_dialogs Qt6::Test)

# The secret store against a real Secret Service: GNOME Keyring in a private D-Bus
# session with a keyring of its own (with_secret_service.sh; skipped where it cannot
# start).
add_executable(settings_secret_store_test secret_store_test.cpp)
target_link_libraries(settings_secret_store_test PRIVATE
    tansaku_app tansaku_dialogs GTest::gtest GTest::gtest_main)
set_target_properties(settings_secret_store_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(settings_secret_store_test PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_test(NAME SecretService.RealStore
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/with_secret_service.sh
                     $<TARGET_FILE:settings_secret_store_test>)
    set_tests_properties(SecretService.RealStore PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        SKIP_RETURN_CODE 77 TIMEOUT 120)
    # And without any session bus to ask.
    add_test(NAME SecretService.NoSession
             COMMAND settings_secret_store_test --gtest_filter=NoSecretService.*)
    set_tests_properties(SecretService.NoSession PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION
            "DBUS_SESSION_BUS_ADDRESS=unset:;DISPLAY=unset:;XDG_RUNTIME_DIR=set:/nonexistent"
        TIMEOUT 120)
endif()
