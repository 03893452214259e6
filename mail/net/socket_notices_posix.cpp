// SPDX-License-Identifier: MIT
// Socket notices on POSIX: each open socket has at most one registration (sink and
// events) and two QSocketNotifiers, one for readability and one for writability, which
// are switched on and off to give the notice rules of bas_wsock.h. Notifiers are never
// deleted while a notice is being delivered (a sink may close the very socket whose
// notifier called it); they wait in a graveyard until no delivery is on the stack.

#include "mail/net/socket_notices_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/text/file_names.h"
#include "mail/net/lookup_workers.h"
#include "mail/net/socket_notices.h"
#include "mail/net/tls_session.h"

namespace hikyaku::notices {

namespace {

struct Entry {
    std::uint64_t serial = 0;
    NoticeSink* sink = nullptr;
    int events = 0;
    bool connectPending = false;  // connect() in progress: writability ends it
    int laterError = 0;           // a reset seen with the connect notice, for the next receive
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    // A name lookup under way: the read end of its worker's answer, and the port to
    // connect to once the address is known.
    int lookupFd = -1;
    QSocketNotifier* lookup = nullptr;
    std::uint16_t lookupPort = 0;
    // The addresses of the name not yet tried, in the resolver's order, and the attempts
    // under way, each on a socket of its own (RFC 8305: the next address is tried when
    // the earlier ones have not answered within AttemptDelayMs, or at once when one
    // fails); the first to connect takes the handle's place, the others are closed.
    std::vector<sockaddr_storage> candidates;
    std::size_t nextCandidate = 0;
    struct Attempt {
        int fd = -1;
        QSocketNotifier* write = nullptr;
    };
    std::vector<Attempt> attempts;
    QTimer* attemptTimer = nullptr;
    int attemptError = 0;  // the last attempt's failure, for the notice when none is left
    // TLS: the session once started; while `handshaking`, notices drive the handshake
    // and its end goes to `handshakeSink` as a connect notice.
    std::unique_ptr<tls::Session> tls;
    bool handshaking = false;
    NoticeSink* handshakeSink = nullptr;
    bool pendingPosted = false;  // a read notice for bytes TLS already holds is on its way
};

// How long an attempt has before the next address is tried beside it (RFC 8305).
constexpr int AttemptDelayMs = 250;

// The answer a lookup worker sends back: up to MaxAddresses addresses.
constexpr int MaxAddresses = 16;
struct LookupAnswer {
    std::int32_t error = 0;
    std::int32_t count = 0;
    sockaddr_storage addresses[MaxAddresses];
};

std::atomic<NameLookup> nameLookup{nullptr};
std::atomic<AddressLookup> addressLookup{nullptr};

struct Registry {
    std::unordered_map<SocketHandle, Entry> entries;
    std::vector<QSocketNotifier*> graveyard;
    int deliveryDepth = 0;
    std::uint64_t nextSerial = 1;
    // What notices are posted to: an object of this thread, so that they are delivered
    // by the event loop of the thread that runs the job, which is not always the
    // application's (a host may call from a worker thread).
    std::unique_ptr<QObject> anchor;

    ~Registry() { purge(); }

    QObject* postTarget() {
        if (!anchor) anchor = std::make_unique<QObject>();
        return anchor.get();
    }

    void purge() {
        if (deliveryDepth != 0) return;
        for (QSocketNotifier* notifier : graveyard) delete notifier;
        graveyard.clear();
    }
};

Registry& registry() {
    thread_local Registry r;
    return r;
}

void deliver(NoticeSink* sink, const SocketNotice& notice) {
    Registry& r = registry();
    ++r.deliveryDepth;
    sink->onNotice(notice);
    --r.deliveryDepth;
    r.purge();
}

Entry* find(SocketHandle socket, std::uint64_t serial) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end() || it->second.serial != serial) return nullptr;
    return &it->second;
}

// Closes the attempts still under way and stops the timer that starts the next.
void dropAttempts(Entry& e) {
    for (Entry::Attempt& a : e.attempts) {
        a.write->setEnabled(false);
        registry().graveyard.push_back(a.write);
        if (a.fd >= 0) ::close(a.fd);
    }
    e.attempts.clear();
    if (e.attemptTimer) {
        e.attemptTimer->stop();
        e.attemptTimer->deleteLater();  // it may be the one whose timeout runs now
        e.attemptTimer = nullptr;
    }
}

void driveHandshake(SocketHandle socket, Entry& e);
void postPendingRead(SocketHandle socket, Entry& e);

void onReadable(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e) return;
    e->read->setEnabled(false);  // the next read notice waits for a receive
    if (e->handshaking) return driveHandshake(socket, *e);
    if (!(e->events & EventRead) || !e->sink) return;
    deliver(e->sink, {socket, EventRead, 0});
}

void onWritable(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e) return;
    e->write->setEnabled(false);
    if (e->handshaking) return driveHandshake(socket, *e);
    if (e->connectPending) {
        e->connectPending = false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        const int notice = connectNoticeError(error, e->laterError);
        if ((e->events & EventConnect) && e->sink) {
            deliver(e->sink, {socket, EventConnect, notice});
        }
        return;
    }
    if (!(e->events & EventWrite) || !e->sink) return;
    deliver(e->sink, {socket, EventWrite, 0});
}

void ensureNotifiers(SocketHandle socket, Entry& e) {
    if (e.read) return;
    const std::uint64_t serial = e.serial;
    e.read = new QSocketNotifier(socket, QSocketNotifier::Read);
    e.read->setEnabled(false);
    QObject::connect(e.read, &QSocketNotifier::activated,
                     [socket, serial] { onReadable(socket, serial); });
    e.write = new QSocketNotifier(socket, QSocketNotifier::Write);
    e.write->setEnabled(false);
    QObject::connect(e.write, &QSocketNotifier::activated,
                     [socket, serial] { onWritable(socket, serial); });
}

void applyRegistration(SocketHandle socket, Entry& e) {
    if (!e.sink || e.events == 0) {
        if (e.read) e.read->setEnabled(false);
        if (e.write && !e.connectPending) e.write->setEnabled(false);
        return;
    }
    ensureNotifiers(socket, e);
    e.read->setEnabled((e.events & EventRead) != 0);
    e.write->setEnabled(e.connectPending || (e.events & EventWrite) != 0);
    if (e.events & EventRead) postPendingRead(socket, e);
}

// TLS may hold decrypted bytes that the socket no longer shows as readable: their read
// notice is posted, as the socket would have given it.
void postPendingRead(SocketHandle socket, Entry& e) {
    if (!e.tls || e.handshaking || e.pendingPosted || !e.tls->pending()) return;
    if (!QCoreApplication::instance()) return;
    e.pendingPosted = true;
    const std::uint64_t serial = e.serial;
    QMetaObject::invokeMethod(
        registry().postTarget(),
        [socket, serial] {
            Entry* entry = find(socket, serial);
            if (!entry) return;
            entry->pendingPosted = false;
            if (!(entry->events & EventRead) || !entry->sink || !entry->read->isEnabled()) return;
            onReadable(socket, serial);
        },
        Qt::QueuedConnection);
}

void driveHandshake(SocketHandle socket, Entry& e) {
    int error = 0;
    const tls::Want want = e.tls->handshake(error);
    if (want == tls::Want::Read || want == tls::Want::Write) {
        e.read->setEnabled(want == tls::Want::Read);
        e.write->setEnabled(want == tls::Want::Write);
        return;
    }
    e.handshaking = false;
    e.read->setEnabled(false);
    e.write->setEnabled(false);
    NoticeSink* sink = e.handshakeSink;
    e.handshakeSink = nullptr;
    if (want == tls::Want::Failed) e.tls.reset();
    if (sink) deliver(sink, {socket, EventConnect, want == tls::Want::Failed ? error : 0});
}

}  // namespace

void socketOpened(SocketHandle socket) {
    Registry& r = registry();
    r.purge();
    Entry e;
    e.serial = r.nextSerial++;
    r.entries[socket] = std::move(e);
}

void socketClosing(SocketHandle socket) {
    Registry& r = registry();
    auto it = r.entries.find(socket);
    if (it == r.entries.end()) return;
    for (QSocketNotifier* notifier : {it->second.read, it->second.write, it->second.lookup}) {
        if (!notifier) continue;
        notifier->setEnabled(false);
        r.graveyard.push_back(notifier);
    }
    // The worker may still be asking: its answer then goes nowhere.
    if (it->second.lookupFd >= 0) ::close(it->second.lookupFd);
    dropAttempts(it->second);
    // One try at the closing alert; the socket is closed right after, whatever it says.
    if (it->second.tls && !it->second.handshaking) it->second.tls->shutdown();
    r.entries.erase(it);
    r.purge();
}

bool isOpen(SocketHandle socket) { return registry().entries.count(socket) != 0; }

int select(SocketHandle socket, NoticeSink* sink, int events) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) {
        SetLastSocketError(10038);
        return -1;
    }
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return -1;
    }
    it->second.sink = sink;
    it->second.events = sink ? events : 0;
    applyRegistration(socket, it->second);
    return 0;
}

void connectStarted(SocketHandle socket, int error) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return;
    Entry& e = it->second;
    if (error < 0) {
        e.connectPending = true;
        ensureNotifiers(socket, e);
        e.write->setEnabled(true);
        return;
    }
    // Finished at once: the notice still comes through the event loop, as it would
    // had the connection taken a while.
    if (!(e.events & EventConnect) || !e.sink || !QCoreApplication::instance()) return;
    const std::uint64_t serial = e.serial;
    NoticeSink* sink = e.sink;
    QMetaObject::invokeMethod(
        registry().postTarget(),
        [socket, serial, sink, error] {
            if (find(socket, serial)) deliver(sink, {socket, EventConnect, error});
        },
        Qt::QueuedConnection);
}

void received(SocketHandle socket) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return;
    Entry& e = it->second;
    if (e.read && e.sink && (e.events & EventRead)) {
        e.read->setEnabled(true);
        postPendingRead(socket, e);
    }
}

void sendBlocked(SocketHandle socket) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return;
    Entry& e = it->second;
    if (e.write && e.sink && (e.events & EventWrite)) e.write->setEnabled(true);
}

int connectNoticeError(int soError, int& later) {
    switch (soError) {
        case ECONNRESET:
        case EPIPE:
            // Only an established connection can be reset or broken.
            later = SocketErrorFromErrno(soError);
            return 0;
        default:
            return SocketErrorFromErrno(soError);
    }
}

int laterError(SocketHandle socket) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    return it == entries.end() ? 0 : it->second.laterError;
}

namespace {

// Makes the socket one of `family`, keeping its handle: a fresh socket takes the handle's
// place (dup3), with the same options. The registration stays; its notifiers are made anew.
bool ensureFamily(SocketHandle socket, Entry& e, int family) {
    sockaddr_storage own{};
    socklen_t length = sizeof own;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
        own.ss_family == family)
        return true;
    const int fresh = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fresh < 0) return false;
    const int on = 1;
    ::setsockopt(fresh, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const bool moved = ::dup3(fresh, socket, O_CLOEXEC) == socket;
    ::close(fresh);
    if (!moved) return false;
    for (QSocketNotifier** notifier : {&e.read, &e.write}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        registry().graveyard.push_back(*notifier);
        *notifier = nullptr;
    }
    ensureNotifiers(socket, e);
    return true;
}

std::u16string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* where =
        address.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    ::inet_ntop(address.ss_family, where, text, sizeof text);
    return fileNameText(text);  // ASCII digits, dots and colons
}

// connect() to `target` without waiting; false when it failed at once (the last error
// then tells why).
bool connectTo(SocketHandle socket, Entry& e, const sockaddr_storage& target) {
    if (!ensureFamily(socket, e, target.ss_family)) {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return false;
    }
    const socklen_t length =
        target.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int rc;
    do {
        rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&target), length);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        connectStarted(socket, 0);
    } else if (errno == EINPROGRESS) {
        connectStarted(socket, -1);
    } else {
        SetLastSocketError(SocketErrorFromErrno(errno));
        return false;
    }
    return true;
}

void onAttemptWritable(SocketHandle socket, std::uint64_t serial, int fd);

// The first attempt that connected takes the handle's place (dup3), with the options and
// the registration the handle had; its notifiers are made anew.
void winAttempt(SocketHandle socket, Entry& e, int fd) {
    for (Entry::Attempt& a : e.attempts) {
        if (a.fd == fd) a.fd = -1;  // kept: it becomes the handle
    }
    dropAttempts(e);
    const bool moved = ::dup3(fd, socket, O_CLOEXEC) == socket;
    const int error = moved ? 0 : SocketErrorFromErrno(errno);
    ::close(fd);
    for (QSocketNotifier** notifier : {&e.read, &e.write}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        registry().graveyard.push_back(*notifier);
        *notifier = nullptr;
    }
    ensureNotifiers(socket, e);
    applyRegistration(socket, e);
    connectStarted(socket, error);  // the notice comes through the event loop
}

// No attempt is under way and no address is left: the connect notice tells the last error.
void loseRace(SocketHandle socket, Entry& e) {
    dropAttempts(e);
    const int error = e.attemptError != 0 ? e.attemptError : ErrorHostNotFound;
    SetLastSocketError(error);
    connectStarted(socket, error);
}

// Starts the attempt at the name's next address (those that fail at once are passed over);
// when none is left and none is under way, the race is lost.
void startNextAttempt(SocketHandle socket, Entry& e) {
    const std::uint64_t serial = e.serial;
    while (e.nextCandidate < e.candidates.size()) {
        const sockaddr_storage target = e.candidates[e.nextCandidate++];
        if (e.sink) {
            e.sink->onConnecting(addressText(target));
            // The sink may have ended the job (and closed the socket) while it was told.
            if (!find(socket, serial)) return;
        }
        const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            e.attemptError = SocketErrorFromErrno(errno);
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const socklen_t length =
            target.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        int rc;
        do {
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), length);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) return winAttempt(socket, e, fd);
        if (errno != EINPROGRESS) {
            e.attemptError = SocketErrorFromErrno(errno);
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Write);
        QObject::connect(notifier, &QSocketNotifier::activated,
                         [socket, serial, fd] { onAttemptWritable(socket, serial, fd); });
        e.attempts.push_back({fd, notifier});
        if (e.nextCandidate < e.candidates.size()) {
            if (!e.attemptTimer) {
                e.attemptTimer = new QTimer;
                e.attemptTimer->setSingleShot(true);
                QObject::connect(e.attemptTimer, &QTimer::timeout, [socket, serial] {
                    Entry* entry = find(socket, serial);
                    if (!entry) return;
                    ++registry().deliveryDepth;
                    startNextAttempt(socket, *entry);
                    --registry().deliveryDepth;
                    registry().purge();
                });
            }
            e.attemptTimer->start(AttemptDelayMs);
        }
        return;
    }
    if (e.attempts.empty()) loseRace(socket, e);
}

void onAttemptWritable(SocketHandle socket, std::uint64_t serial, int fd) {
    Entry* e = find(socket, serial);
    if (!e) return;
    const auto it = std::find_if(e->attempts.begin(), e->attempts.end(),
                                 [fd](const Entry::Attempt& a) { return a.fd == fd; });
    if (it == e->attempts.end()) return;
    it->write->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    ++registry().deliveryDepth;  // the notifier that called us may go to the graveyard
    const int notice = connectNoticeError(error, e->laterError);
    if (notice == 0) {
        winAttempt(socket, *e, fd);
    } else {
        // This address did not answer: the next one now, without waiting for the delay.
        e->attemptError = notice;
        registry().graveyard.push_back(it->write);
        ::close(it->fd);
        e->attempts.erase(it);
        if (e->attemptTimer) e->attemptTimer->stop();
        startNextAttempt(socket, *e);
    }
    --registry().deliveryDepth;
    registry().purge();
}

}  // namespace

void startConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return;
    sockaddr_storage target{};
    auto& inet = reinterpret_cast<sockaddr_in&>(target);
    inet.sin_family = AF_INET;
    inet.sin_port = port;
    inet.sin_addr.s_addr = address;
    if (!connectTo(socket, it->second, target)) connectStarted(socket, LastSocketError());
}

std::uint32_t lookupName(const std::string& name, int& error) {
    error = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = rc != 0 ? SocketErrorFromResolver(rc) : ErrorHostNotFound;
        return AddressNone;
    }
    std::uint32_t address = AddressNone;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    if (address == AddressNone) error = ErrorHostNotFound;
    return address;
}

std::vector<sockaddr_storage> lookupAddresses(const std::string& name, std::uint16_t port,
                                              int& error) {
    error = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc == EAI_NONAME || rc == EAI_ADDRFAMILY) {
        // Without a configured address of a family (a machine with loopback only), a
        // literal or a name of that family is still worth a try.
        hints.ai_flags = 0;
        rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    }
    std::vector<sockaddr_storage> out;
    if (rc != 0 || !found) {
        error = rc != 0 ? SocketErrorFromResolver(rc) : ErrorHostNotFound;
        return out;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
            a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        sockaddr_storage address{};
        std::memcpy(&address, a->ai_addr, a->ai_addrlen);
        if (a->ai_family == AF_INET6) {
            reinterpret_cast<sockaddr_in6&>(address).sin6_port = port;
        } else {
            reinterpret_cast<sockaddr_in&>(address).sin_port = port;
        }
        out.push_back(address);
        if (out.size() == static_cast<std::size_t>(MaxAddresses)) break;
    }
    ::freeaddrinfo(found);
    if (out.empty()) error = ErrorHostNotFound;
    return out;
}

void setNameLookup(NameLookup lookup) { nameLookup.store(lookup); }

void setAddressLookup(AddressLookup lookup) { addressLookup.store(lookup); }

namespace {

std::vector<sockaddr_storage> runLookup(const std::string& name, std::uint16_t port, int& error) {
    if (const AddressLookup lookup = addressLookup.load()) return lookup(name, port, error);
    if (const NameLookup lookup = nameLookup.load()) {
        // An IPv4-only lookup put in force by a test.
        std::vector<sockaddr_storage> out;
        const std::uint32_t address = lookup(name, error);
        if (address == AddressNone) return out;
        sockaddr_storage one{};
        auto& inet = reinterpret_cast<sockaddr_in&>(one);
        inet.sin_family = AF_INET;
        inet.sin_port = port;
        inet.sin_addr.s_addr = address;
        out.push_back(one);
        return out;
    }
    return lookupAddresses(name, port, error);
}

// Starts the attempts at the name's addresses, or tells the lookup's failure.
void connectCandidates(SocketHandle socket, Entry& e, std::vector<sockaddr_storage> addresses,
                       int error) {
    e.candidates = std::move(addresses);
    e.nextCandidate = 0;
    if (e.candidates.empty()) {
        SetLastSocketError(error != 0 ? error : ErrorHostNotFound);
        connectStarted(socket, LastSocketError());
        return;
    }
    e.attemptError = 0;
    startNextAttempt(socket, e);
}

void onLookupAnswer(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e || e->lookupFd < 0) return;
    LookupAnswer answer;
    const ssize_t got = ::recv(e->lookupFd, &answer, sizeof answer, MSG_DONTWAIT);
    if (got < 0 && errno == EAGAIN) return;  // not yet
    if (got != static_cast<ssize_t>(sizeof answer) || answer.count < 0 ||
        answer.count > MaxAddresses) {
        answer.count = 0;
        answer.error = ErrorHostNotFound;
    }
    e->lookup->setEnabled(false);
    registry().graveyard.push_back(e->lookup);
    e->lookup = nullptr;
    ::close(e->lookupFd);
    e->lookupFd = -1;
    ++registry().deliveryDepth;  // the notifier that called us waits in the graveyard
    connectCandidates(
        socket, *e,
        std::vector<sockaddr_storage>(answer.addresses, answer.addresses + answer.count),
        answer.error);
    --registry().deliveryDepth;
    registry().purge();
}

}  // namespace

void lookupThenConnect(SocketHandle socket, std::string name, std::uint16_t port) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return;
    Entry& e = it->second;
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        // No way to hear back from a worker: ask here and now.
        int error = 0;
        auto addresses = runLookup(name, port, error);
        connectCandidates(socket, e, std::move(addresses), error);
        return;
    }
    const bool started = lookups::startWorker([name = std::move(name), port, fd = fds[1]] {
        auto answer = std::make_unique<LookupAnswer>();
        int error = 0;
        const auto addresses = runLookup(name, port, error);
        answer->error = error;
        answer->count =
            static_cast<std::int32_t>(std::min<std::size_t>(addresses.size(), MaxAddresses));
        std::copy_n(addresses.begin(), answer->count, answer->addresses);
        // The socket may have been closed meanwhile: then nobody reads this, and the
        // send fails quietly (no SIGPIPE).
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, answer.get(), sizeof *answer, MSG_NOSIGNAL);
        ::close(fd);
    });
    if (!started) {
        ::close(fds[0]);
        ::close(fds[1]);
        SetLastSocketError(10055);  // no resources for the worker
        connectStarted(socket, 10055);
        return;
    }
    e.lookupFd = fds[0];
    e.lookupPort = port;
    const std::uint64_t serial = e.serial;
    e.lookup = new QSocketNotifier(fds[0], QSocketNotifier::Read);
    QObject::connect(e.lookup, &QSocketNotifier::activated,
                     [socket, serial] { onLookupAnswer(socket, serial); });
}

int startTls(SocketHandle socket, const std::string& serverName, const std::string& caFile,
             NoticeSink& sink) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end()) return 10038;
    Entry& e = it->second;
    int error = 0;
    e.tls = tls::createSession(socket, serverName, caFile, error);
    if (!e.tls) return error;
    e.handshaking = true;
    e.handshakeSink = &sink;
    e.sink = nullptr;
    e.events = 0;
    ensureNotifiers(socket, e);
    // The first step runs from the event loop, when the socket shows it can be written.
    e.read->setEnabled(false);
    e.write->setEnabled(true);
    return 0;
}

tls::Session* tlsSession(SocketHandle socket) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    if (it == entries.end() || it->second.handshaking) return nullptr;
    return it->second.tls.get();
}

}  // namespace hikyaku::notices
