# Whether a display can be opened, before Qt is asked to open it -> hikyaku_display (static),
# used by the job and by the hikyaku program.
if(WIN32)
    # Windows: the job on Win32 alone (no Qt). The send window, the window services and the
    # socket layer are their rooms' Win32 sources.
    #
    # hikyaku_job_core  the job (objects, for Hikyaku.dll and hikyaku_job)
    # hikyaku_job       the job with its window and services linked in (static; hikyaku.exe,
    #                   tests)
    add_library(hikyaku_job_core OBJECT
        ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.h
        ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.cpp
        ${CMAKE_CURRENT_LIST_DIR}/send_outcome.h
        ${CMAKE_CURRENT_LIST_DIR}/send_job.h
        ${CMAKE_CURRENT_LIST_DIR}/send_job.cpp
        ${CMAKE_CURRENT_LIST_DIR}/job_application.h
        ${CMAKE_CURRENT_LIST_DIR}/job_application_win32.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.h
        ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bas_send_email_win32.cpp)
    set(hikyaku_job_core_libs
        hikyaku_conversation hikyaku_net hikyaku_compose hikyaku_encoding tansaku_ui_headers)
    target_link_libraries(hikyaku_job_core PUBLIC ${hikyaku_job_core_libs})
    return()
endif()

add_library(hikyaku_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/display_probe.h
    ${CMAKE_CURRENT_LIST_DIR}/display_probe.cpp)
target_link_libraries(hikyaku_display PUBLIC Qt6::Core ${CMAKE_DL_LIBS})
target_include_directories(hikyaku_display PUBLIC ${CMAKE_SOURCE_DIR})

# Job control and clsSendEmail::SendEmail. The SMTP conversation comes from mail/smtp
# (hikyaku_conversation).
#
# hikyaku_job_core  the job on Qt Core alone (objects, for the library and hikyaku_job)
# hikyaku_job       the job with the send window's Widgets half linked in (static; tests)
add_library(hikyaku_job_core OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.h
    ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.cpp
    ${CMAKE_CURRENT_LIST_DIR}/send_outcome.h
    ${CMAKE_CURRENT_LIST_DIR}/send_job.h
    ${CMAKE_CURRENT_LIST_DIR}/send_job.cpp
    ${CMAKE_CURRENT_LIST_DIR}/job_application.h
    ${CMAKE_CURRENT_LIST_DIR}/job_application_qt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.h
    ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bas_send_email_posix.cpp)
set(hikyaku_job_core_libs
    hikyaku_conversation hikyaku_net hikyaku_compose hikyaku_encoding hikyaku_display
    tansaku_ui_headers Qt6::Core ${CMAKE_DL_LIBS})
target_link_libraries(hikyaku_job_core PUBLIC ${hikyaku_job_core_libs})

add_library(hikyaku_job STATIC $<TARGET_OBJECTS:hikyaku_job_core>)
# The window half after the rooms that call the window services, which it serves.
target_link_libraries(hikyaku_job PUBLIC ${hikyaku_job_core_libs} hikyaku_forms tansaku_ui
    Qt6::Gui Qt6::Widgets)
