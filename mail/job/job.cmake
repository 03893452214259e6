# Whether a display can be opened, before Qt is asked to open it -> hikyaku_display (static),
# used by the job and by the hikyaku program.
add_library(hikyaku_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/display_probe.h
    ${CMAKE_CURRENT_LIST_DIR}/display_probe.cpp)
target_link_libraries(hikyaku_display PUBLIC Qt6::Core ${CMAKE_DL_LIBS})
target_include_directories(hikyaku_display PUBLIC ${CMAKE_SOURCE_DIR})

# Job control and clsSendEmail::SendEmail -> hikyaku_job (static). The SMTP conversation
# comes from mail/smtp (hikyaku_conversation).
add_library(hikyaku_job STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.h
    ${CMAKE_CURRENT_LIST_DIR}/cls_send_email.cpp
    ${CMAKE_CURRENT_LIST_DIR}/send_outcome.h
    ${CMAKE_CURRENT_LIST_DIR}/send_job.h
    ${CMAKE_CURRENT_LIST_DIR}/send_job.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.h
    ${CMAKE_CURRENT_LIST_DIR}/bas_send_email.cpp)
target_link_libraries(hikyaku_job PUBLIC
    hikyaku_conversation hikyaku_net hikyaku_compose hikyaku_encoding tansaku_ui hikyaku_forms
    hikyaku_display
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network ${CMAKE_DL_LIBS})
