# SPDX-License-Identifier: MIT
# The conversation's pure pieces: reply judging, line cutting, dot-stuffing (prefix job).
# (In the Windows build once its socket layer and window services are there.)
if(TARGET tansaku_ui AND TARGET hikyaku_net)
    set(job_conversation_sources conversation_reply_test.cpp)
    # The options test makes its folder with Qt, which the Windows build has not.
    if(NOT WIN32)
        list(APPEND job_conversation_sources send_options_test.cpp)
    endif()
    tansaku_add_gtest(job_conversation_test
        SOURCES ${job_conversation_sources}
        LIBS hikyaku_conversation tansaku_ui)
endif()
