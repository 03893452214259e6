// SPDX-License-Identifier: MIT
// basWSock on POSIX sockets: start-up, sockets, name resolution, the non-blocking
// connection and the transfers; notices come from socket_notices.cpp.

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices_posix.h"
#include "mail/net/text_number.h"
#include "mail/net/tls_session.h"

namespace hikyaku {

namespace {

thread_local int lastError = 0;

// Starts not yet released. The library is process-wide, like the platform's.
std::atomic<int> startCount{0};

void failWithErrno(std::u16string& errorText) {
    SetLastSocketError(SocketErrorFromErrno(errno));
    errorText = SocketErrorText(lastError);
}

StartupRecord platformRecord() {
    StartupRecord record;
    record.version = 0x0101;
    record.highVersion = 0x0101;
    record.description = "POSIX sockets";
    record.systemStatus = "Running";
    rlimit limit{};
    long maxSockets = 32767;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(maxSockets)) {
        maxSockets = static_cast<long>(limit.rlim_cur);
    }
    record.maxSockets = static_cast<std::int16_t>(maxSockets);
    record.maxDatagram = 65467;
    return record;
}

}  // namespace

void notices::processPendingOnce() {
    if (QCoreApplication::instance()) tansaku::ui::services().processPendingMessages();
}

void notices::tlsWaits(SocketHandle socket, bool sending) {
    // The next notice of the same kind retries: a read that needs the socket writable, or
    // the other way round, is rare (TLS 1.2 renegotiation is refused) and retried when
    // the notice comes.
    if (sending) {
        notices::sendBlocked(socket);
    } else {
        notices::received(socket);
    }
}

NoticeSink::~NoticeSink() = default;

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

int WinsockStartup(std::u16string& errorText, StartupRecord* record) {
    errorText.clear();
    const StartupRecord filled = platformRecord();
    if (record) *record = filled;
    ++startCount;
    errorText = CheckStartupRecord(filled);
    return 0;
}

int WinsockCleanup(std::u16string& errorText) {
    errorText.clear();
    int count = startCount.load();
    while (count > 0 && !startCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) {
        SetLastSocketError(ErrorNotInitialised);
        errorText = SocketErrorText(ErrorNotInitialised);
        return -1;
    }
    return 0;
}

SocketHandle CreateSocket(int family, int type, std::u16string& errorText) {
    errorText.clear();
    if (startCount.load() <= 0) {
        SetLastSocketError(ErrorNotInitialised);
        errorText = SocketErrorText(ErrorNotInitialised);
        return InvalidSocket;
    }
    // The component's numbers match Linux's AF_INET and SOCK_STREAM; anything else is
    // passed on unchanged and refused by the platform.
    const int s = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (s < 0) {
        failWithErrno(errorText);
        return InvalidSocket;
    }
    // Every command and every batch of message lines goes out in one send, so there is
    // nothing to gain from holding back a small segment; held back, the end-of-data line
    // waits for the server's delayed acknowledgement (tens of milliseconds).
    if (type == SocketTypeStream) {
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    notices::socketOpened(s);
    return s;
}

int CloseSocket(SocketHandle socket, std::u16string& errorText) {
    errorText.clear();
    if (socket < 0 || !notices::isOpen(socket)) {
        SetLastSocketError(10038);
        errorText = SocketErrorText(10038);
        return -1;
    }
    notices::socketClosing(socket);
    if (::close(socket) != 0) {
        failWithErrno(errorText);
        return -1;
    }
    return 0;
}

std::uint32_t ResolveHost(std::u16string_view host) {
    const std::string name = cp932::encode(host);
    in_addr dotted{};
    // inet_aton accepts exactly what the classic dotted-address reader does (a.b.c.d,
    // a.b.c, a.b, a; decimal, octal or hex parts).
    if (name.find('\0') == std::string::npos && ::inet_aton(name.c_str(), &dotted) != 0 &&
        dotted.s_addr != AddressNone) {
        return dotted.s_addr;
    }
    if (name.empty() || name.find('\0') != std::string::npos) {
        SetLastSocketError(ErrorHostNotFound);
        return AddressNone;
    }
    int error = 0;
    const std::uint32_t address = notices::lookupName(name, error);
    if (address == AddressNone) SetLastSocketError(error);
    return address;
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
    in_addr dotted{};
    if (address.port == 0) {
        SetLastSocketError(ErrorAddressNotAvailable);
        notices::connectStarted(socket, ErrorAddressNotAvailable);
    } else if (name.empty() || name.find('\0') != std::string::npos) {
        address.address = AddressNone;
        SetLastSocketError(ErrorHostNotFound);
        notices::connectStarted(socket, ErrorHostNotFound);
    } else if (::inet_aton(name.c_str(), &dotted) != 0 && dotted.s_addr != AddressNone) {
        address.address = dotted.s_addr;
        notices::startConnect(socket, address.address, address.port);
    } else {
        // A name: looked up off this thread; the address is not known yet.
        address.address = AddressNone;
        notices::lookupThenConnect(socket, name, address.port);
    }
    notices::processPendingOnce();
}

int SendBytes(SocketHandle socket, const char* bytes, int count) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(10038);
        return -1;
    }
    if (tls::Session* session = notices::tlsSession(socket))
        return notices::tlsTransfer(socket, *session, nullptr, bytes, count);
    ssize_t sent;
    do {
        sent = ::send(socket, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        const int savedErrno = errno;
        SetLastSocketError(SocketErrorFromErrno(savedErrno));
        if (savedErrno == EAGAIN) notices::sendBlocked(socket);
        if (savedErrno == EPIPE && notices::laterError(socket) != 0) {
            SetLastSocketError(notices::laterError(socket));  // the reset is the cause
        }
        return -1;
    }
    return static_cast<int>(sent);
}

int ReceiveBytes(SocketHandle socket, char* buffer, int size) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(10038);
        return -1;
    }
    if (tls::Session* session = notices::tlsSession(socket))
        return notices::tlsTransfer(socket, *session, buffer, nullptr, size);
    ssize_t got;
    do {
        got = ::recv(socket, buffer, static_cast<std::size_t>(size), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int savedErrno = errno;
        if (savedErrno == EAGAIN) notices::received(socket);
        SetLastSocketError(SocketErrorFromErrno(savedErrno));
        return -1;
    }
    // A reset that came before the connect notice was handled is this receive's error.
    if (got == 0 && notices::laterError(socket) != 0) {
        SetLastSocketError(notices::laterError(socket));
        return -1;
    }
    // Data taken: the next notice comes with the next data. After the end of the stream
    // there is nothing more to tell.
    if (got > 0) notices::received(socket);
    return static_cast<int>(got);
}

int QueuedSendBytes(SocketHandle socket) {
    if (!notices::isOpen(socket)) {
        SetLastSocketError(10038);
        return -1;
    }
    int queued = 0;
    if (::ioctl(socket, SIOCOUTQ, &queued) != 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return -1;
    }
    return queued;
}

}  // namespace hikyaku
