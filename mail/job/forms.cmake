# The send window's two forms: the Qt dialog frmSendEmail and the terminal form, and
# createSendWindow, which picks one through the window-system services.
#
# hikyaku_forms_core  the terminal form and createSendWindow, on Qt Core alone (objects,
#                     for the library and for hikyaku_forms)
# hikyaku_forms       all of it with the Qt dialog linked in (tests, the window plug-in)
if(WIN32)
    # The Win32 send window is not here yet.
    return()
endif()
add_library(hikyaku_forms_core OBJECT
    send_window_view.h
    gui_side.h
    send_window_terminal.h send_window_terminal.cpp
    send_window_factory.cpp)
target_link_libraries(hikyaku_forms_core PUBLIC tansaku_ui_headers Qt6::Core)

add_library(hikyaku_forms STATIC
    $<TARGET_OBJECTS:hikyaku_forms_core>
    send_window_qt.h send_window_qt.cpp
    gui_side_qt.cpp
    gui_side_linked.cpp)
target_link_libraries(hikyaku_forms PUBLIC tansaku_ui Qt6::Core Qt6::Widgets)
