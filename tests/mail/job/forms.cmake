# The send window's two forms, driven by a small fake of the job's event handlers.
find_package(Qt6 REQUIRED COMPONENTS Test)

tansaku_add_gtest(ui_forms_qt_test
    SOURCES forms_qt_test.cpp forms_fake_events.h
    LIBS hikyaku_forms Qt6::Test)

tansaku_add_gtest(ui_forms_terminal_test
    SOURCES forms_terminal_test.cpp forms_fake_events.h
    LIBS hikyaku_forms)
