// SPDX-License-Identifier: MIT
#pragma once
// The registry behind AsyncSelect as both platforms keep it, and what the two halves of
// basWSock share. Each platform implements it (socket_notices_posix.cpp with
// QSocketNotifier, socket_notices_win32.cpp with WSAAsyncSelect); its own header
// (socket_notices_posix.h, socket_notices_win32.h) adds what only that platform has.
// Internal to the socket layer.
//
//   socketClosing / isOpen   a socket leaves the registry / is in it
//   select                   one registration per socket: its sink and events
//   received                 a receive was made (the next read notice may come)
//   startTls / tlsSession    TLS over a connected socket, and its session once made
//   tlsWaits                 TLS could not go on until the socket is ready again
//   processPendingOnce       one pass over the events or messages waiting now
//   bareHost                 "[2001:db8::1]" as the address inside the brackets
//   tlsTransfer              SendBytes and ReceiveBytes through a TLS session

#include <string>

#include "mail/net/bas_wsock.h"

namespace hikyaku::tls {
class Session;
}

namespace hikyaku::notices {

// CloseSocket takes the socket out of the registry and drops the notices not yet
// delivered.
void socketClosing(SocketHandle socket);
bool isOpen(SocketHandle socket);

int select(SocketHandle socket, NoticeSink* sink, int events);

// A receive was made: on POSIX it re-arms the read notice; on Windows, where the socket
// library re-arms it by itself, it posts the next one when TLS holds decrypted bytes that
// the socket will not announce, and tells again after a peer's close.
void received(SocketHandle socket);

// TLS over the connected socket (tls_session.h): the handshake runs on the socket's
// notices (its registration is put aside meanwhile), and its end is a connect notice to
// `sink` (error 0, or a TlsError). Returns 0, or the error when no session can be made
// (the notice then does not come).
int startTls(SocketHandle socket, const std::string& serverName, const std::string& caFile,
             NoticeSink& sink);
// The socket's TLS session once its handshake is done, else nullptr (plain socket).
tls::Session* tlsSession(SocketHandle socket);

// A TLS read or write waits for the socket (`sending`: it was a write): the platform
// makes sure a notice of the same kind comes to retry it.
void tlsWaits(SocketHandle socket, bool sending);

// Pending events or window messages, once (nothing without an event loop to ask).
void processPendingOnce();

// "[2001:db8::1]" as users write an IPv6 address in a URL: the address inside.
std::string bareHost(std::string name);

// SendBytes (`bytes` given) or ReceiveBytes (`buffer` given) through the socket's TLS
// session: the bytes done, 0 at the end of the stream, −1 with the last error set.
int tlsTransfer(SocketHandle socket, tls::Session& session, char* buffer, const char* bytes,
                int count);

}  // namespace hikyaku::notices
