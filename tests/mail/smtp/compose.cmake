tansaku_add_gtest(enc_compose_test
    SOURCES compose_message_test.cpp compose_python_test.cpp message_stream_test.cpp
    LIBS hikyaku_compose)
