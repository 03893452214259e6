# SPDX-License-Identifier: MIT
# Message composition and the checks of a request before anything is sent.
# The request's password (SecretText) is held here too, the lowest room that holds a request.
if(WIN32)
    set(hikyaku_stamp_clock stamp_clock_win32.cpp secret_text_win32.cpp)
else()
    set(hikyaku_stamp_clock stamp_clock_posix.cpp secret_text_posix.cpp)
endif()
add_library(hikyaku_compose STATIC compose_message.cpp compose_message_stamp.cpp message_stream.cpp
    recipient_list.h recipient_list.cpp utf8_message.cpp stamp_clock.h secret_text.h secret_text.cpp
    ${hikyaku_stamp_clock})
target_link_libraries(hikyaku_compose PUBLIC hikyaku_encoding)
target_include_directories(hikyaku_compose PUBLIC ${CMAKE_SOURCE_DIR})
