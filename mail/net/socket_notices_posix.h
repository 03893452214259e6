// SPDX-License-Identifier: MIT
#pragma once
// The registry behind AsyncSelect on POSIX: one registration per open socket, turned into
// notices by QSocketNotifier on the registering thread; what socket_notices.h leaves to
// the platform. Internal to the socket layer.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices.h"

namespace hikyaku::notices {

// A socket made by CreateSocket enters the registry.
void socketOpened(SocketHandle socket);

// connect() has returned: `error` is 0 when it completed at once, a socket error code
// when it failed at once, or −1 when it is in progress (the connect notice then follows
// the socket becoming writable).
void connectStarted(SocketHandle socket, int error);

// A send found the socket full (re-arms the write notice).
void sendBlocked(SocketHandle socket);

// Starts connect() to `address` and `port` (network byte order) and reports through
// connectStarted.
void startConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port);

// Looks `name` up on a worker thread, so that the user-interface thread keeps handling
// events (the watchdog, the close box) meanwhile; then connects as startConnect does, or
// delivers the connect notice with the lookup's error. Closing the socket abandons the
// lookup: its answer is dropped when it comes.
void lookupThenConnect(SocketHandle socket, std::string name, std::uint16_t port);

// The lookup the worker runs: the IPv4 address in network byte order, or AddressNone and
// a socket error code in `error`. Tests may put a slow one in force; nullptr restores the
// resolver's.
using NameLookup = std::uint32_t (*)(const std::string& name, int& error);
void setNameLookup(NameLookup lookup);
std::uint32_t lookupName(const std::string& name, int& error);

// Every address of `name` (IPv6 and IPv4, in the resolver's order) with `port` (network
// byte order) filled in; empty, with a socket error code in `error`, when there is none.
// lookupThenConnect tries them in turn until one connects, telling the sink of each
// (NoticeSink::onConnecting); the connect notice comes once, for the last attempt.
std::vector<sockaddr_storage> lookupAddresses(const std::string& name, std::uint16_t port,
                                              int& error);
using AddressLookup = std::vector<sockaddr_storage> (*)(const std::string& name, std::uint16_t port,
                                                        int& error);
void setAddressLookup(AddressLookup lookup);

// What the connect notice says once the attempt has ended with `soError` (SO_ERROR, an
// errno value): 0 when the connection was made, a socket error code when it was not. A
// connection that was made and then reset or broken before the notice was handled
// counts as made; the reset comes later, as the error of the next receive (`later`).
int connectNoticeError(int soError, int& later);

// The error a reset connection left for the next receive or send (0 for none).
int laterError(SocketHandle socket);

}  // namespace hikyaku::notices
