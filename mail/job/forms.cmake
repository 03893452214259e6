# The send window's two forms: the Qt dialog frmSendEmail and the terminal form, and
# createSendWindow, which picks one through the window-system services.
add_library(hikyaku_forms STATIC
    send_window_view.h
    send_window_qt.h send_window_qt.cpp
    send_window_terminal.h send_window_terminal.cpp
    send_window_factory.cpp)
target_link_libraries(hikyaku_forms PUBLIC tansaku_ui Qt6::Core Qt6::Widgets)
