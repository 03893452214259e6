# The send window's two forms: the Qt dialog frmSendEmail and the terminal form, and
# createSendWindow, which picks one through the window-system services.
#
# hikyaku_forms_core  the terminal form and createSendWindow, on Qt Core alone (objects,
#                     for the library and for hikyaku_forms)
# hikyaku_forms       all of it with the Qt dialog linked in (tests, the window plug-in)
#
# On Windows hikyaku_forms_core is the Win32 dialog frmSendEmail and a createSendWindow
# that always gives it (a Windows session always has a desktop); no Qt.
if(WIN32)
    add_library(hikyaku_forms_core OBJECT
        ${CMAKE_CURRENT_LIST_DIR}/send_window_view.h
        ${CMAKE_CURRENT_LIST_DIR}/send_window_win32.h
        ${CMAKE_CURRENT_LIST_DIR}/send_window_win32.cpp
        ${CMAKE_CURRENT_LIST_DIR}/send_window_factory_win32.cpp)
    target_link_libraries(hikyaku_forms_core PUBLIC tansaku_ui_headers user32 gdi32 comctl32)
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
