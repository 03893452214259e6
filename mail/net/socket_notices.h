#pragma once
// The registry behind AsyncSelect: one registration per open socket, turned into
// notices by QSocketNotifier on the registering thread. Internal to the socket layer.

#include "mail/net/bas_wsock.h"

namespace hikyaku::notices {

// A socket made by CreateSocket enters the registry; CloseSocket takes it out (and drops
// notices not yet delivered).
void socketOpened(SocketHandle socket);
void socketClosing(SocketHandle socket);
bool isOpen(SocketHandle socket);

int select(SocketHandle socket, NoticeSink* sink, int events);

// connect() has returned: `error` is 0 when it completed at once, a socket error code
// when it failed at once, or −1 when it is in progress (the connect notice then follows
// the socket becoming writable).
void connectStarted(SocketHandle socket, int error);

// A receive was made (re-arms the read notice) / a send found the socket full
// (re-arms the write notice).
void received(SocketHandle socket);
void sendBlocked(SocketHandle socket);

}  // namespace hikyaku::notices
