// Socket notices on Windows: WSAAsyncSelect posts the socket library's message (the
// left-button-release message, as the send window's sink controls receive it) to one
// hidden message-only window per sink; its window procedure turns the message (wParam
// the socket, lParam event and error) into a SocketNotice for the sink. The registry
// decides what still counts: a message for a socket no longer open, for an event no
// longer registered or for a sink the socket has left is dropped.

#include "mail/net/socket_notices_win32.h"

// winsock2.h before windows.h, which would bring in the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "mail/encoding/file_names.h"
#include "mail/net/tls_session.h"

namespace hikyaku::notices {

namespace {

constexpr UINT NoticeMessage = WM_LBUTTONUP;
// A worker's name lookup has ended (wParam the socket, lParam the lookup's serial).
constexpr UINT LookupMessage = WM_APP + 0x101;

struct Entry {
    std::uint64_t serial = 0;
    NoticeSink* sink = nullptr;
    int events = 0;
    HWND registeredWith = nullptr;  // the window of the library's current registration
    bool connecting = false;        // an attempt is under way: its connect notice is due
    bool peerClosed = false;        // FD_CLOSE has come
    // The addresses of a looked-up name still to try, and the port.
    std::vector<std::uint32_t> candidates;
    std::size_t nextCandidate = 0;
    std::uint16_t port = 0;
    std::uint64_t lookupSerial = 0;  // a lookup under way
    // TLS: while `handshaking` the notices drive the handshake, whose end goes to
    // `handshakeSink` as a connect notice.
    std::unique_ptr<tls::Session> tls;
    bool handshaking = false;
    NoticeSink* handshakeSink = nullptr;
    bool pendingPosted = false;
};

// Whether this thread's registry still exists: a sink that outlives it (a static one,
// destroyed after the thread's own objects at exit) finds nothing to undo.
thread_local bool registryAlive = false;

struct Registry {
    std::unordered_map<SocketHandle, Entry> entries;
    std::unordered_map<NoticeSink*, HWND> windows;
    Registry() { registryAlive = true; }
    ~Registry() {
        registryAlive = false;
        for (auto& [sink, window] : windows) DestroyWindow(window);
    }
};

Registry& registry() {
    thread_local Registry r;
    return r;
}

std::atomic<std::uint64_t> nextSerial{1};
std::atomic<NameLookup> nameLookup{nullptr};
std::atomic<AddressLookup> addressLookup{nullptr};

// The answers of lookup workers, by the lookup's serial. Closing the socket takes its
// slot away, so a late answer finds none and is dropped.
struct LookupSlot {
    HWND window = nullptr;
    bool done = false;
    std::vector<std::uint32_t> addresses;
    int error = 0;
};
std::mutex lookupMutex;
std::unordered_map<std::uint64_t, LookupSlot>& lookupSlots() {
    static std::unordered_map<std::uint64_t, LookupSlot> slots;
    return slots;
}

Entry* find(SocketHandle socket) {
    auto& entries = registry().entries;
    auto it = entries.find(socket);
    return it == entries.end() ? nullptr : &it->second;
}

Entry* find(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket);
    return e && e->serial == serial ? e : nullptr;
}

void handleNotice(HWND window, NoticeSink* sink, SocketHandle socket, int event, int error);
void handleLookup(SocketHandle socket, std::uint64_t serial);

LRESULT CALLBACK sinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case NoticeMessage: {
            auto* sink = reinterpret_cast<NoticeSink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            handleNotice(window, sink, static_cast<SocketHandle>(wParam), WSAGETSELECTEVENT(lParam),
                         WSAGETSELECTERROR(lParam));
            return 0;
        }
        case LookupMessage:
            handleLookup(static_cast<SocketHandle>(wParam), static_cast<std::uint64_t>(lParam));
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The module this code is in (the DLL when it is one), which owns the window class.
HINSTANCE ownModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&sinkWindowProc), &module);
    return module;
}

constexpr wchar_t SinkClassName[] = L"HikyakuSocketSink";

HWND sinkWindow(NoticeSink* sink) {
    Registry& r = registry();
    auto it = r.windows.find(sink);
    if (it != r.windows.end()) return it->second;
    static const ATOM registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = sinkWindowProc;
        c.hInstance = ownModule();
        c.lpszClassName = SinkClassName;
        return RegisterClassExW(&c);
    }();
    (void)registered;
    HWND window = CreateWindowExW(0, SinkClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ownModule(), nullptr);
    if (!window) return nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sink));
    r.windows[sink] = window;
    return window;
}

// What the socket library is asked for: a read registration also hears the peer's
// close, which the library tells only as FD_CLOSE; it arrives as a read notice, whose
// receive then finds the end of the stream (or the reset), as on other platforms.
long libraryEvents(int events) {
    long library = events & (FD_READ | FD_WRITE | FD_CONNECT);
    if (events & EventRead) library |= FD_CLOSE;
    return library;
}

void registerWithLibrary(SocketHandle socket, Entry& e, HWND window, long events) {
    if (window) {
        WSAAsyncSelect(socket, window, NoticeMessage, events);
        e.registeredWith = events ? window : nullptr;
    } else if (e.registeredWith) {
        WSAAsyncSelect(socket, e.registeredWith, 0, 0);
        e.registeredWith = nullptr;
    }
}

void deliver(NoticeSink* sink, const SocketNotice& notice) { sink->onNotice(notice); }

void driveHandshake(SocketHandle socket, Entry& e) {
    int error = 0;
    const tls::Want want = e.tls->handshake(error);
    HWND window = sinkWindow(e.handshakeSink);
    if (want == tls::Want::Read) return registerWithLibrary(socket, e, window, FD_READ | FD_CLOSE);
    if (want == tls::Want::Write) return registerWithLibrary(socket, e, window, FD_WRITE);
    e.handshaking = false;
    registerWithLibrary(socket, e, nullptr, 0);
    NoticeSink* sink = e.handshakeSink;
    e.handshakeSink = nullptr;
    if (want == tls::Want::Failed) e.tls.reset();
    if (sink) deliver(sink, {socket, EventConnect, want == tls::Want::Failed ? error : 0});
}

bool tryNextCandidate(SocketHandle socket, Entry& e);

void handleNotice(HWND window, NoticeSink* sink, SocketHandle socket, int event, int error) {
    Entry* e = find(socket);
    if (!e) return;  // closed meanwhile
    if (e->handshaking) return driveHandshake(socket, *e);
    // Registered since with another sink: the message belonged to the earlier one.
    const bool current = sink && e->sink == sink && sinkWindow(sink) == window;
    switch (event) {
        case FD_CONNECT: {
            if (!e->connecting) return;  // told already
            e->connecting = false;
            if (error != 0) {
                const std::uint64_t serial = e->serial;
                if (tryNextCandidate(socket, *e)) return;
                e = find(socket, serial);
                if (!e) return;
            }
            if (current && (e->events & EventConnect)) deliver(sink, {socket, EventConnect, error});
            return;
        }
        case FD_CLOSE:
            e->peerClosed = true;
            [[fallthrough]];
        case FD_READ:
            e->pendingPosted = false;
            if (current && (e->events & EventRead))
                deliver(sink, {socket, EventRead, event == FD_CLOSE ? 0 : error});
            return;
        case FD_WRITE:
            if (current && (e->events & EventWrite)) deliver(sink, {socket, EventWrite, error});
            return;
        default:
            return;
    }
}

std::u16string addressText(std::uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    return fileNameText(inet_ntoa(a));  // ASCII digits and dots
}

// connect() without waiting; false when it failed at once (the last error tells why).
bool connectTo(SocketHandle socket, Entry& e, std::uint32_t address, std::uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = port;
    target.sin_addr.s_addr = address;
    e.connecting = true;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        // Made at once: the notice still comes through the queue.
        postNotice(socket, FD_CONNECT, 0);
        return true;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return true;
    e.connecting = false;
    SetLastSocketError(error);
    return false;
}

bool tryNextCandidate(SocketHandle socket, Entry& e) {
    const std::uint64_t serial = e.serial;
    while (e.nextCandidate < e.candidates.size()) {
        const std::uint32_t address = e.candidates[e.nextCandidate++];
        if (e.sink) {
            e.sink->onConnecting(addressText(address));
            // The sink may have ended the job and closed the socket while it was told.
            if (!find(socket, serial)) return true;
        }
        if (connectTo(socket, e, address, e.port)) return true;
    }
    return false;
}

void connectCandidates(SocketHandle socket, Entry& e, std::vector<std::uint32_t> addresses,
                       int error) {
    // The name's first address only, as Windows Sockets 1.1 programs connect: a socket
    // whose attempt has failed cannot be relied on for another (Wine refuses it again),
    // and the caller's handle must stay the same.
    if (addresses.size() > 1) addresses.resize(1);
    e.candidates = std::move(addresses);
    e.nextCandidate = 0;
    if (e.candidates.empty()) {
        SetLastSocketError(error != 0 ? error : ErrorHostNotFound);
        e.connecting = true;
        postNotice(socket, FD_CONNECT, LastSocketError());
        return;
    }
    const std::uint64_t serial = e.serial;
    if (tryNextCandidate(socket, e)) return;
    if (Entry* still = find(socket, serial)) {
        still->connecting = true;
        postNotice(socket, FD_CONNECT, LastSocketError());
    }
}

void handleLookup(SocketHandle socket, std::uint64_t serial) {
    LookupSlot answer;
    {
        std::lock_guard lock(lookupMutex);
        auto it = lookupSlots().find(serial);
        if (it == lookupSlots().end() || !it->second.done) return;
        answer = std::move(it->second);
        lookupSlots().erase(it);
    }
    Entry* e = find(socket);
    if (!e || e->lookupSerial != serial) return;
    e->lookupSerial = 0;
    connectCandidates(socket, *e, std::move(answer.addresses), answer.error);
}

std::vector<std::uint32_t> runLookup(const std::string& name, int& error) {
    if (const AddressLookup lookup = addressLookup.load()) return lookup(name, error);
    if (const NameLookup lookup = nameLookup.load()) {
        std::vector<std::uint32_t> out;
        const std::uint32_t address = lookup(name, error);
        if (address != AddressNone) out.push_back(address);
        return out;
    }
    return lookupAddresses(name, error);
}

void abandonLookup(Entry& e) {
    if (e.lookupSerial == 0) return;
    std::lock_guard lock(lookupMutex);
    lookupSlots().erase(e.lookupSerial);
    e.lookupSerial = 0;
}

}  // namespace

void socketOpened(SocketHandle socket) {
    Entry e;
    e.serial = nextSerial++;
    registry().entries[socket] = std::move(e);
}

void socketClosing(SocketHandle socket) {
    Registry& r = registry();
    auto it = r.entries.find(socket);
    if (it == r.entries.end()) return;
    Entry& e = it->second;
    abandonLookup(e);
    // One try at the closing alert; the socket is closed right after, whatever it says.
    if (e.tls && !e.handshaking) e.tls->shutdown();
    registerWithLibrary(socket, e, nullptr, 0);
    r.entries.erase(it);
    // Messages already queued for the socket go; the others keep their order.
    for (auto& [sink, window] : r.windows) {
        std::vector<MSG> keep;
        MSG msg;
        while (PeekMessageW(&msg, window, NoticeMessage, NoticeMessage, PM_REMOVE)) {
            if (static_cast<SocketHandle>(msg.wParam) != socket) keep.push_back(msg);
        }
        for (const MSG& m : keep) PostMessageW(window, m.message, m.wParam, m.lParam);
    }
}

bool isOpen(SocketHandle socket) { return find(socket) != nullptr; }

int select(SocketHandle socket, NoticeSink* sink, int events) {
    Entry* e = find(socket);
    if (!e) {
        SetLastSocketError(WSAENOTSOCK);
        return -1;
    }
    e->sink = sink;
    e->events = sink ? events : 0;
    if (e->handshaking) return 0;  // the handshake owns the registration until it ends
    if (!e->sink || e->events == 0) {
        registerWithLibrary(socket, *e, nullptr, 0);
        u_long on = 1;
        ioctlsocket(socket, FIONBIO, &on);  // non-blocking all the same
        return 0;
    }
    HWND window = sinkWindow(sink);
    if (!window) {
        SetLastSocketError(WSAENOBUFS);
        return -1;
    }
    if (WSAAsyncSelect(socket, window, NoticeMessage, libraryEvents(e->events)) != 0) {
        SetLastSocketError(WSAGetLastError());
        return -1;
    }
    e->registeredWith = window;
    // Bytes TLS already holds, or a peer's close that the library announced once only,
    // still give the read notice they would give.
    if (e->events & EventRead) received(socket);
    return 0;
}

void postNotice(SocketHandle socket, int event, int error) {
    Entry* e = find(socket);
    if (!e || !e->sink) return;
    HWND window = sinkWindow(e->sink);
    if (window) PostMessageW(window, NoticeMessage, socket, WSAMAKESELECTREPLY(event, error));
}

void received(SocketHandle socket) {
    Entry* e = find(socket);
    if (!e || !e->sink || !(e->events & EventRead) || e->pendingPosted) return;
    const bool tlsHolds = e->tls && !e->handshaking && e->tls->pending();
    if (!tlsHolds && !e->peerClosed) return;
    e->pendingPosted = true;
    postNotice(socket, FD_READ, 0);
}

void connectFailed(SocketHandle socket, int error) {
    Entry* e = find(socket);
    if (!e) return;
    e->connecting = true;
    postNotice(socket, FD_CONNECT, error);
}

void startConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    Entry* e = find(socket);
    if (!e) return;
    if (!connectTo(socket, *e, address, port)) connectFailed(socket, LastSocketError());
}

std::vector<std::uint32_t> lookupAddresses(const std::string& name, int& error) {
    error = 0;
    std::vector<std::uint32_t> out;
    // gethostbyname keeps its answer per thread, so the worker may use it.
    const hostent* host = gethostbyname(name.c_str());
    if (!host) {
        error = WSAGetLastError();
        if (error == 0) error = ErrorHostNotFound;
        return out;
    }
    if (host->h_addrtype == AF_INET && host->h_length == 4) {
        for (char** a = host->h_addr_list; a && *a; ++a) {
            std::uint32_t address = 0;
            std::memcpy(&address, *a, sizeof address);
            // Never an attempt at the broadcast address (the "not resolved" value).
            if (address != AddressNone) out.push_back(address);
        }
    }
    if (out.empty()) error = ErrorHostNotFound;
    return out;
}

void setNameLookup(NameLookup lookup) { nameLookup.store(lookup); }

void setAddressLookup(AddressLookup lookup) { addressLookup.store(lookup); }

void lookupThenConnect(SocketHandle socket, std::string name, std::uint16_t port) {
    Entry* e = find(socket);
    if (!e) return;
    e->port = port;
    HWND window = e->sink ? sinkWindow(e->sink) : nullptr;
    if (!window) {
        int error = 0;
        auto addresses = runLookup(name, error);
        connectCandidates(socket, *e, std::move(addresses), error);
        return;
    }
    const std::uint64_t serial = nextSerial++;
    {
        std::lock_guard lock(lookupMutex);
        lookupSlots()[serial].window = window;
    }
    try {
        std::thread([name = std::move(name), socket, serial] {
            int error = 0;
            auto addresses = runLookup(name, error);
            std::lock_guard lock(lookupMutex);
            auto it = lookupSlots().find(serial);
            if (it == lookupSlots().end()) return;  // abandoned: the socket was closed
            it->second.done = true;
            it->second.addresses = std::move(addresses);
            it->second.error = error;
            if (!PostMessageW(it->second.window, LookupMessage, socket,
                              static_cast<LPARAM>(serial)))
                lookupSlots().erase(it);  // the window is gone, and the job with it
        }).detach();
    } catch (...) {
        {
            std::lock_guard lock(lookupMutex);
            lookupSlots().erase(serial);
        }
        SetLastSocketError(WSAENOBUFS);  // no resources for the worker
        e->connecting = true;
        postNotice(socket, FD_CONNECT, WSAENOBUFS);
        return;
    }
    e->lookupSerial = serial;
}

int startTls(SocketHandle socket, const std::string& serverName, const std::string& caFile,
             NoticeSink& sink) {
    Entry* e = find(socket);
    if (!e) return WSAENOTSOCK;
    HWND window = sinkWindow(&sink);
    if (!window) return tls::TlsSetupFailed;
    int error = 0;
    // Windows socket handles fit in 32 bits (they are kernel handles), as the session's
    // interface takes them.
    e->tls = tls::createSession(static_cast<int>(socket), serverName, caFile, error);
    if (!e->tls) return error;
    e->handshaking = true;
    e->handshakeSink = &sink;
    e->sink = nullptr;
    e->events = 0;
    // The first step runs from the message loop, once the socket shows it can be written.
    registerWithLibrary(socket, *e, window, FD_WRITE);
    return 0;
}

tls::Session* tlsSession(SocketHandle socket) {
    Entry* e = find(socket);
    if (!e || e->handshaking) return nullptr;
    return e->tls.get();
}

void sinkGone(NoticeSink* sink) {
    if (!registryAlive) return;
    Registry& r = registry();
    for (auto& [socket, e] : r.entries) {
        if (e.sink == sink) {
            if (!e.handshaking) registerWithLibrary(socket, e, nullptr, 0);
            e.sink = nullptr;
            e.events = 0;
        }
        if (e.handshakeSink == sink) e.handshakeSink = nullptr;
    }
    auto it = r.windows.find(sink);
    if (it == r.windows.end()) return;
    // Destroying the window also discards the messages still queued for it.
    DestroyWindow(it->second);
    r.windows.erase(it);
}

}  // namespace hikyaku::notices
