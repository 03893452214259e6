// Socket notices on POSIX: each open socket has at most one registration (sink and
// events) and two QSocketNotifiers, one for readability and one for writability, which
// are switched on and off to give the notice rules of bas_wsock.h. Notifiers are never
// deleted while a notice is being delivered (a sink may close the very socket whose
// notifier called it); they wait in a graveyard until no delivery is on the stack.

#include "mail/net/socket_notices.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace hikyaku::notices {

namespace {

struct Entry {
    std::uint64_t serial = 0;
    NoticeSink* sink = nullptr;
    int events = 0;
    bool connectPending = false;  // connect() in progress: writability ends it
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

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
        if ((e->events & EventConnect) && e->sink) {
            deliver(e->sink, {socket, EventConnect, SocketErrorFromErrno(error)});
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
    for (QSocketNotifier* notifier : {it->second.read, it->second.write}) {
        if (!notifier) continue;
        notifier->setEnabled(false);
        r.graveyard.push_back(notifier);
    }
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

}  // namespace hikyaku::notices
