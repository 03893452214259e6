# Message composition and the checks of a request before anything is sent.
add_library(hikyaku_compose STATIC compose_message.cpp compose_message_stamp.cpp message_stream.cpp)
target_link_libraries(hikyaku_compose PUBLIC hikyaku_encoding)
target_include_directories(hikyaku_compose PUBLIC ${CMAKE_SOURCE_DIR})
