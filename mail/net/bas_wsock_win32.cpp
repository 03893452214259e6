// SPDX-License-Identifier: MIT
// basWSock on Windows Sockets 1.1: start-up with the version checks, sockets, name
// resolution, the non-blocking connection and the transfers. Error codes are the
// library's own (WSAGetLastError); notices come from socket_notices_win32.cpp.

// SIO_TCP_INFO and TCP_INFO_v0 (Windows 10 1703) for QueuedSendBytes.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000003
#endif

// winsock2.h before windows.h, which would bring in the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <atomic>
#include <string>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices_win32.h"
#include "mail/net/text_number.h"
#include "mail/net/tls_session.h"

namespace hikyaku {

namespace {

// Kept apart from the thread's Win32 last error, which every window call may overwrite
// between the failing socket call and the caller's question.
thread_local int lastError = 0;

void failWithLastError(std::u16string& errorText) {
    SetLastSocketError(WSAGetLastError());
    errorText = SocketErrorText(lastError);
}

StartupRecord recordOf(const WSADATA& data) {
    StartupRecord record;
    record.version = data.wVersion;
    record.highVersion = data.wHighVersion;
    record.description = data.szDescription;
    record.systemStatus = data.szSystemStatus;
    record.maxSockets = static_cast<std::int16_t>(data.iMaxSockets);
    record.maxDatagram = data.iMaxUdpDg;
    return record;
}

// The dotted address inet_addr reads (a.b.c.d and its short forms), else AddressNone.
std::uint32_t dottedAddress(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return AddressNone;
    return ::inet_addr(name.c_str());
}

}  // namespace

void notices::processPendingOnce() { tansaku::ui::services().processPendingMessages(); }

void notices::tlsWaits(SocketHandle, bool) {
    // What the session waits for, the socket library announces by itself: its own send
    // or receive found the socket full or empty and so re-armed the notice.
}

NoticeSink::~NoticeSink() { notices::sinkGone(this); }

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

int WinsockStartup(std::u16string& errorText, StartupRecord* record) {
    errorText.clear();
    WSADATA data{};
    const int result = WSAStartup(MAKEWORD(1, 1), &data);
    if (result != 0) {
        // The library could not start: its own code is the result (there is no library
        // to ask for a last error).
        SetLastSocketError(result);
        errorText = SocketErrorText(result);
        return result;
    }
    const StartupRecord filled = recordOf(data);
    if (record) *record = filled;
    errorText = CheckStartupRecord(filled);
    return result;
}

int WinsockCleanup(std::u16string& errorText) {
    errorText.clear();
    const int result = WSACleanup();
    if (result == SOCKET_ERROR) {
        failWithLastError(errorText);
        return -1;
    }
    return result;
}

SocketHandle CreateSocket(int family, int type, std::u16string& errorText) {
    errorText.clear();
    const SOCKET s = ::socket(family, type, 0);
    if (s == INVALID_SOCKET) {
        failWithLastError(errorText);
        return InvalidSocket;
    }
    // Every command and every batch of message lines goes out in one send: held back, the
    // end-of-data line would wait for the server's delayed acknowledgement.
    if (type == SocketTypeStream) {
        const BOOL on = TRUE;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    }
    notices::socketOpened(s, family);
    return s;
}

int CloseSocket(SocketHandle socket, std::u16string& errorText) {
    errorText.clear();
    if (socket == InvalidSocket || !notices::isOpen(socket)) {
        SetLastSocketError(WSAENOTSOCK);
        errorText = SocketErrorText(WSAENOTSOCK);
        return -1;
    }
    notices::socketClosing(socket);
    if (::closesocket(socket) == SOCKET_ERROR) {
        failWithLastError(errorText);
        return -1;
    }
    return 0;
}

std::uint32_t ResolveHost(std::u16string_view host) {
    const std::string name = cp932::encode(host);
    const std::uint32_t dotted = dottedAddress(name);
    if (dotted != AddressNone) return dotted;
    if (name.empty() || name.find('\0') != std::string::npos) {
        SetLastSocketError(ErrorHostNotFound);
        return AddressNone;
    }
    int error = 0;
    for (const sockaddr_storage& address : notices::lookupAddresses(name, 0, error)) {
        if (address.ss_family == AF_INET)
            return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr;
    }
    SetLastSocketError(error != 0 ? error : ErrorHostNotFound);
    return AddressNone;
}

void ConnectAsync(SocketHandle socket, SocketAddress& address, std::u16string_view host,
                  std::u16string_view port, NoticeSink& sink) {
    address = SocketAddress{};
    address.family = AddressFamilyInet;
    const auto portNumber = ReadWholeNumber(port);
    address.port = htons(static_cast<std::uint16_t>(portNumber.value_or(0) & 0xFFFF));
    AsyncSelect(socket, &sink, EventConnect);

    // Every way an attempt can fail ends in the connect notice, so the job has one place
    // that reports a failed connection. Nothing is ever aimed at the "not resolved" value
    // (the broadcast address) or at port 0.
    const std::string name = notices::bareHost(cp932::encode(host));
    const std::uint32_t dotted = dottedAddress(name);
    if (address.port == 0) {
        SetLastSocketError(ErrorAddressNotAvailable);
        notices::connectFailed(socket, ErrorAddressNotAvailable);
    } else if (dotted != AddressNone) {
        address.address = dotted;
        notices::startConnect(socket, address.address, address.port);
    } else if (name.empty() || name.find('\0') != std::string::npos) {
        address.address = AddressNone;
        SetLastSocketError(ErrorHostNotFound);
        notices::connectFailed(socket, ErrorHostNotFound);
    } else {
        // A name: looked up off this thread; the address is not known yet.
        address.address = AddressNone;
        notices::lookupThenConnect(socket, name, address.port);
    }
    notices::processPendingOnce();
}

int SendBytes(SocketHandle socket, const char* bytes, int count) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(WSAENOTSOCK);
        return -1;
    }
    if (tls::Session* session = notices::tlsSession(socket))
        return notices::tlsTransfer(socket, *session, nullptr, bytes, count);
    // A send that finds the socket full fails with WSAEWOULDBLOCK, and the library then
    // posts the next write notice by itself.
    const int sent = ::send(notices::realSocket(socket), bytes, count, 0);
    if (sent == SOCKET_ERROR) {
        SetLastSocketError(WSAGetLastError());
        return -1;
    }
    return sent;
}

int ReceiveBytes(SocketHandle socket, char* buffer, int size) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(WSAENOTSOCK);
        return -1;
    }
    if (tls::Session* session = notices::tlsSession(socket))
        return notices::tlsTransfer(socket, *session, buffer, nullptr, size);
    // recv re-arms the library's read notice.
    const int got = ::recv(notices::realSocket(socket), buffer, size, 0);
    if (got == SOCKET_ERROR) {
        SetLastSocketError(WSAGetLastError());
        return -1;
    }
    if (got > 0) notices::received(socket);
    return got;
}

int QueuedSendBytes(SocketHandle socket) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(WSAENOTSOCK);
        return -1;
    }
    // The bytes sent and not yet acknowledged. Windows tells nothing of the bytes still in
    // the send buffer, so a peer that has closed its window can show 0 with bytes left
    // behind; the caller then starts its reply wait a little early, as it does when the
    // platform cannot tell at all (older Windows, Wine: −1).
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD length = 0;
    if (WSAIoctl(notices::realSocket(socket), SIO_TCP_INFO, &version, sizeof version, &info,
                 sizeof info, &length, nullptr, nullptr) == SOCKET_ERROR) {
        SetLastSocketError(WSAGetLastError());
        return -1;
    }
    return static_cast<int>(info.BytesInFlight);
}

}  // namespace hikyaku
