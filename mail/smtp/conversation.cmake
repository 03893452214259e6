# The SMTP conversation of a send job and its pure pieces (reply judging, line cutting)
# -> hikyaku_conversation (static), linked by hikyaku_job. The request record and the job
# phase live here, below both the conversation and the job that read them.
add_library(hikyaku_conversation STATIC
    ${CMAKE_CURRENT_LIST_DIR}/send_request.h
    ${CMAKE_CURRENT_LIST_DIR}/send_options.h
    ${CMAKE_CURRENT_LIST_DIR}/send_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/job_phase.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_reply.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_reply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smtp_conversation.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_conversation.cpp)
target_link_libraries(hikyaku_conversation PUBLIC hikyaku_compose hikyaku_net hikyaku_encoding
    tansaku_ui_headers)
