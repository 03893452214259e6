// Socket notices on POSIX: each open socket has at most one registration (sink and
// events) and two QSocketNotifiers, one for readability and one for writability, which
// are switched on and off to give the notice rules of bas_wsock.h. Notifiers are never
// deleted while a notice is being delivered (a sink may close the very socket whose
// notifier called it); they wait in a graveyard until no delivery is on the stack.

#include "mail/net/socket_notices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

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
};

// The answer a lookup worker sends back.
struct LookupAnswer {
    std::uint32_t address = AddressNone;
    std::int32_t error = 0;
};

std::atomic<NameLookup> nameLookup{nullptr};

struct Registry {
    std::unordered_map<SocketHandle, Entry> entries;
    std::vector<QSocketNotifier*> graveyard;
    int deliveryDepth = 0;
    std::uint64_t nextSerial = 1;

    ~Registry() { purge(); }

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

void onReadable(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e) return;
    e->read->setEnabled(false);  // the next read notice waits for a receive
    if (!(e->events & EventRead) || !e->sink) return;
    deliver(e->sink, {socket, EventRead, 0});
}

void onWritable(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e) return;
    e->write->setEnabled(false);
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
}

}  // namespace

void socketOpened(SocketHandle socket) {
    Registry& r = registry();
    r.purge();
    Entry e;
    e.serial = r.nextSerial++;
    r.entries[socket] = e;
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
        QCoreApplication::instance(),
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
    if (e.read && e.sink && (e.events & EventRead)) e.read->setEnabled(true);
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

void startConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = port;
    target.sin_addr.s_addr = address;
    int rc;
    do {
        rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        connectStarted(socket, 0);
    } else if (errno == EINPROGRESS) {
        connectStarted(socket, -1);
    } else {
        SetLastSocketError(SocketErrorFromErrno(errno));
        connectStarted(socket, LastSocketError());
    }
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

void setNameLookup(NameLookup lookup) { nameLookup.store(lookup); }

namespace {

std::uint32_t runLookup(const std::string& name, int& error) {
    const NameLookup lookup = nameLookup.load();
    return lookup ? lookup(name, error) : lookupName(name, error);
}

void onLookupAnswer(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket, serial);
    if (!e || e->lookupFd < 0) return;
    LookupAnswer answer;
    const ssize_t got = ::recv(e->lookupFd, &answer, sizeof answer, MSG_DONTWAIT);
    if (got < 0 && errno == EAGAIN) return;  // not yet
    if (got != static_cast<ssize_t>(sizeof answer)) answer = {AddressNone, ErrorHostNotFound};
    e->lookup->setEnabled(false);
    registry().graveyard.push_back(e->lookup);
    e->lookup = nullptr;
    ::close(e->lookupFd);
    e->lookupFd = -1;
    ++registry().deliveryDepth;  // the notifier that called us waits in the graveyard
    if (answer.address == AddressNone) {
        SetLastSocketError(answer.error != 0 ? answer.error : ErrorHostNotFound);
        connectStarted(socket, LastSocketError());
    } else {
        startConnect(socket, answer.address, e->lookupPort);
    }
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
        const std::uint32_t address = runLookup(name, error);
        if (address == AddressNone) {
            SetLastSocketError(error);
            connectStarted(socket, error);
        } else {
            startConnect(socket, address, port);
        }
        return;
    }
    try {
        std::thread([name = std::move(name), fd = fds[1]] {
            LookupAnswer answer;
            int error = 0;
            answer.address = runLookup(name, error);
            answer.error = error;
            // The socket may have been closed meanwhile: then nobody reads this, and the
            // send fails quietly (no SIGPIPE).
            [[maybe_unused]] const ssize_t sent = ::send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
            ::close(fd);
        }).detach();
    } catch (...) {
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

}  // namespace hikyaku::notices
