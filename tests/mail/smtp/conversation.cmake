# The conversation's pure pieces: reply judging, line cutting, dot-stuffing (prefix job).
# (In the Windows build once its socket layer and window services are there.)
if(TARGET tansaku_ui AND TARGET hikyaku_net)
    tansaku_add_gtest(job_conversation_test
        SOURCES conversation_reply_test.cpp send_options_test.cpp
        LIBS hikyaku_conversation tansaku_ui)
endif()
