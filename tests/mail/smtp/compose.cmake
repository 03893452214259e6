# SPDX-License-Identifier: MIT
# Message composition. The parse-back through Python's email package runs on Linux only
# (the Windows build's tests run under Wine, which cannot start the Linux Python).
if(WIN32)
    set(enc_compose_linux)
else()
    set(enc_compose_python compose_python_test.cpp utf8_form_test.cpp)
    # The password's pages are read back from /proc/self/smaps (Linux only too).
    set(enc_compose_linux compose_python_test.cpp secret_text_test.cpp)
endif()
tansaku_add_gtest(enc_compose_test
    SOURCES compose_message_test.cpp ${enc_compose_linux} message_stream_test.cpp
    LIBS hikyaku_compose)
