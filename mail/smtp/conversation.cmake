# SPDX-License-Identifier: MIT
# The SMTP conversation of a send job and its pure pieces (reply judging, DATA lines)
# -> hikyaku_conversation (static), linked by hikyaku_job. The request record and the job
# phase live here, below both the conversation and the job that read them.
add_library(hikyaku_conversation STATIC
    ${CMAKE_CURRENT_LIST_DIR}/send_request.h
    ${CMAKE_CURRENT_LIST_DIR}/send_options.h
    ${CMAKE_CURRENT_LIST_DIR}/send_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/job_phase.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_reply.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_reply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wire_lines.h
    ${CMAKE_CURRENT_LIST_DIR}/wire_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smtp_conversation.h
    ${CMAKE_CURRENT_LIST_DIR}/smtp_conversation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/readable_file.h)
if(WIN32)
    target_sources(hikyaku_conversation PRIVATE ${CMAKE_CURRENT_LIST_DIR}/readable_file_win32.cpp)
else()
    target_sources(hikyaku_conversation PRIVATE ${CMAKE_CURRENT_LIST_DIR}/readable_file_qt.cpp)
endif()
target_link_libraries(hikyaku_conversation PUBLIC hikyaku_compose hikyaku_net hikyaku_encoding
    tansaku_ui_headers)
if(NOT WIN32)
    target_link_libraries(hikyaku_conversation PRIVATE Qt6::Core)
endif()
