// SPDX-License-Identifier: MIT
#pragma once
// The registry behind AsyncSelect on Windows: one registration per open socket, handed to
// the socket library as WSAAsyncSelect to the hidden window of its sink, whose window
// procedure turns the library's messages into notices; what socket_notices.h leaves to
// the platform. Internal to the socket layer.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices.h"

namespace hikyaku::notices {

// A socket made by CreateSocket enters the registry of the calling thread.
void socketOpened(SocketHandle socket, int family);

// The library's socket behind the handle (another than the handle's own after an
// attempt at an address of another family or a retry), or INVALID_SOCKET.
SOCKET realSocket(SocketHandle socket);

// Posts a notice to the socket's sink window as the socket library would, so that it
// comes through the message queue like the library's own (a connect that cannot even be
// tried, a read notice for bytes TLS already holds).
void postNotice(SocketHandle socket, int event, int error);

// An attempt that cannot even be made: its connect notice with `error`.
void connectFailed(SocketHandle socket, int error);

// Starts connect() to `address` and `port` (network byte order); its result comes as the
// connect notice.
void startConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port);

// Looks `name` up on a worker thread, so that the user-interface thread keeps handling
// its messages (the watchdog, the close box) meanwhile, then tries its addresses (IPv6
// and IPv4, in the resolver's order) in turn, telling the sink of each
// (NoticeSink::onConnecting), until one connects; the connect notice comes once, for the
// last attempt, or with the lookup's error. Closing the socket abandons the lookup.
void lookupThenConnect(SocketHandle socket, std::string name, std::uint16_t port);

// The lookup the worker runs: every address of `name` with `port` (network byte order)
// filled in, never the IPv4 broadcast address; none, with a socket error code in
// `error`, when there is none. Tests may put another in force: one IPv4 address or none
// (NameLookup), or a list (AddressLookup, which wins); nullptr restores the resolver's.
std::vector<sockaddr_storage> lookupAddresses(const std::string& name, std::uint16_t port,
                                              int& error);
using NameLookup = std::uint32_t (*)(const std::string& name, int& error);
void setNameLookup(NameLookup lookup);
using AddressLookup = std::vector<sockaddr_storage> (*)(const std::string& name, std::uint16_t port,
                                                        int& error);
void setAddressLookup(AddressLookup lookup);

// The sink is being destroyed: its window goes, and no registration points at it.
void sinkGone(NoticeSink* sink);

}  // namespace hikyaku::notices
