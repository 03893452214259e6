# SPDX-License-Identifier: MIT
# TLS on Schannel for the Windows build: the session of tls_session.h over a Winsock
# socket, with the server's certificate checked against the Windows store (plus the
# optional CA file) by crypt32.
if(WIN32)
    add_library(hikyaku_tls STATIC
        ${CMAKE_CURRENT_LIST_DIR}/tls_session.h
        ${CMAKE_CURRENT_LIST_DIR}/tls_session_schannel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/host_name_match.h
        ${CMAKE_CURRENT_LIST_DIR}/host_name_match.cpp)
    target_link_libraries(hikyaku_tls PUBLIC hikyaku_encoding secur32 crypt32 ws2_32)
endif()
