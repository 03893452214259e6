// SPDX-License-Identifier: MIT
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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/text/file_names.h"
#include "mail/net/lookup_workers.h"
#include "mail/net/tls_session.h"

namespace hikyaku::notices {

namespace {

constexpr UINT NoticeMessage = WM_LBUTTONUP;
// A worker's name lookup has ended (wParam the socket, lParam the lookup's serial).
constexpr UINT LookupMessage = WM_APP + 0x101;
// How long an attempt has before the next address is tried beside it (RFC 8305).
constexpr UINT AttemptDelayMs = 250;

struct Entry {
    std::uint64_t serial = 0;
    // The socket the library works with. It starts as the handle the caller holds; an
    // attempt at an address of another family, or after a failed attempt (which leaves a
    // socket that cannot try again), takes a fresh one, and the caller's handle stays
    // open beside it, unused, so that its value names no other socket meanwhile.
    SOCKET real = INVALID_SOCKET;
    int family = AF_INET;
    NoticeSink* sink = nullptr;
    int events = 0;
    HWND registeredWith = nullptr;  // the window of the library's current registration
    bool connecting = false;        // an attempt is under way: its connect notice is due
    bool peerClosed = false;        // FD_CLOSE has come
    // The addresses of a looked-up name still to try, and the port. RFC 8305: the next
    // address is tried AttemptDelayMs after the one before if that has not connected yet
    // (at once when it failed), each on a library socket of its own (`racers`, besides
    // `real`); the first to connect becomes `real`, the others are closed.
    std::vector<sockaddr_storage> candidates;
    std::size_t nextCandidate = 0;
    std::vector<SOCKET> racers;
    bool realFailed = false;  // the attempt on `real` has ended without a connection
    int raceError = 0;        // the last failed attempt's error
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

void destroySinkWindow(HWND window);

struct Registry {
    std::unordered_map<SocketHandle, Entry> entries;
    std::unordered_map<SOCKET, SocketHandle> byReal;  // the library's socket -> the handle
    std::unordered_map<NoticeSink*, HWND> windows;
    Registry() { registryAlive = true; }
    ~Registry() {
        registryAlive = false;
        for (auto& [sink, window] : windows) destroySinkWindow(window);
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
    std::vector<sockaddr_storage> addresses;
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

// The handle whose entry works with the library's socket `real`.
Entry* findReal(SOCKET real, SocketHandle& socket) {
    auto& byReal = registry().byReal;
    auto it = byReal.find(real);
    if (it == byReal.end()) return nullptr;
    socket = it->second;
    Entry* e = find(socket);
    if (!e) return nullptr;
    if (e->real == real) return e;
    return std::find(e->racers.begin(), e->racers.end(), real) != e->racers.end() ? e : nullptr;
}

Entry* find(SocketHandle socket, std::uint64_t serial) {
    Entry* e = find(socket);
    return e && e->serial == serial ? e : nullptr;
}

void handleNotice(HWND window, NoticeSink* sink, SOCKET real, int event, int error);
void handleLookup(SocketHandle socket, std::uint64_t serial);
void handleAttemptTimer(HWND window, SocketHandle socket);

LRESULT CALLBACK sinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case NoticeMessage: {
            auto* sink = reinterpret_cast<NoticeSink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            handleNotice(window, sink, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam),
                         WSAGETSELECTERROR(lParam));
            return 0;
        }
        case LookupMessage:
            handleLookup(static_cast<SocketHandle>(wParam), static_cast<std::uint64_t>(lParam));
            return 0;
        case WM_TIMER:
            // The timer of a name's attempts is named by the caller's socket handle.
            handleAttemptTimer(window, static_cast<SocketHandle>(wParam));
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

// The sink windows' class is registered while any sink window lives, in any thread: the
// DLL may be unloaded once no object of it lives, and no window class of it may outlive
// that.
std::mutex sinkClassMutex;
int sinkWindowCount = 0;

bool holdSinkClass() {
    std::lock_guard lock(sinkClassMutex);
    if (sinkWindowCount == 0) {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = sinkWindowProc;
        c.hInstance = ownModule();
        c.lpszClassName = SinkClassName;
        if (!RegisterClassExW(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    ++sinkWindowCount;
    return true;
}

void releaseSinkClass() {
    std::lock_guard lock(sinkClassMutex);
    if (sinkWindowCount > 0 && --sinkWindowCount == 0) UnregisterClassW(SinkClassName, ownModule());
}

void destroySinkWindow(HWND window) {
    DestroyWindow(window);
    releaseSinkClass();
}

HWND sinkWindow(NoticeSink* sink) {
    Registry& r = registry();
    auto it = r.windows.find(sink);
    if (it != r.windows.end()) return it->second;
    if (!holdSinkClass()) return nullptr;
    HWND window = CreateWindowExW(0, SinkClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ownModule(), nullptr);
    if (!window) {
        releaseSinkClass();
        return nullptr;
    }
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

void registerWithLibrary(SocketHandle, Entry& e, HWND window, long events) {
    if (window) {
        WSAAsyncSelect(e.real, window, NoticeMessage, events);
        e.registeredWith = events ? window : nullptr;
    } else if (e.registeredWith) {
        WSAAsyncSelect(e.real, e.registeredWith, 0, 0);
        e.registeredWith = nullptr;
    }
}

// A fresh library socket of `family` for the next attempt, registered as the old one
// was. False when none can be made (the last error tells why).
bool freshSocket(SocketHandle socket, Entry& e, int family) {
    const SOCKET fresh = ::socket(family, SOCK_STREAM, 0);
    if (fresh == INVALID_SOCKET) {
        SetLastSocketError(WSAGetLastError());
        return false;
    }
    const BOOL on = TRUE;
    ::setsockopt(fresh, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    HWND window = e.registeredWith;
    registerWithLibrary(socket, e, nullptr, 0);
    Registry& r = registry();
    r.byReal.erase(e.real);
    if (e.real != static_cast<SOCKET>(socket)) ::closesocket(e.real);
    e.real = fresh;
    e.family = family;
    r.byReal[fresh] = socket;
    if (window && e.sink && e.events)
        registerWithLibrary(socket, e, window, libraryEvents(e.events));
    if (!e.registeredWith) {
        u_long nonBlocking = 1;
        ioctlsocket(fresh, FIONBIO, &nonBlocking);
    }
    return true;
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

void raceNotice(SocketHandle socket, Entry& e, SOCKET from, int error);

void handleNotice(HWND window, NoticeSink* sink, SOCKET real, int event, int error) {
    SocketHandle socket = InvalidSocket;
    Entry* e = findReal(real, socket);
    if (!e) return;  // closed meanwhile, or a socket put aside
    if (e->handshaking) return driveHandshake(socket, *e);
    // Registered since with another sink: the message belonged to the earlier one.
    const bool current = sink && e->sink == sink && sinkWindow(sink) == window;
    switch (event) {
        case FD_CONNECT: {
            if (!e->connecting) return;  // told already
            if (!e->candidates.empty()) return raceNotice(socket, *e, real, error);
            e->connecting = false;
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

std::u16string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* where =
        address.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    ::inet_ntop(address.ss_family, where, text, sizeof text);
    return fileNameText(text);  // ASCII digits, dots and colons
}

sockaddr_storage inetAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_storage out{};
    auto& inet = reinterpret_cast<sockaddr_in&>(out);
    inet.sin_family = AF_INET;
    inet.sin_port = port;
    inet.sin_addr.s_addr = address;
    return out;
}

// connect() without waiting; false when it failed at once (the last error tells why).
// `again`: an attempt has been made on the socket before.
bool connectTo(SocketHandle socket, Entry& e, const sockaddr_storage& target, bool again) {
    if ((again || e.family != target.ss_family) && !freshSocket(socket, e, target.ss_family))
        return false;
    const int length = target.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    e.connecting = true;
    if (::connect(e.real, reinterpret_cast<const sockaddr*>(&target), length) == 0) {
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

// The sink's window when it has one (never makes one: the sink may be going).
HWND existingWindow(NoticeSink* sink) {
    auto& windows = registry().windows;
    auto it = sink ? windows.find(sink) : windows.end();
    return it == windows.end() ? nullptr : it->second;
}

// Closes the attempts still under way besides `real` and stops the attempt timer.
void endRace(SocketHandle socket, Entry& e) {
    Registry& r = registry();
    for (SOCKET racer : e.racers) {
        r.byReal.erase(racer);  // closing it drops its registration
        ::closesocket(racer);
    }
    e.racers.clear();
    if (HWND window = existingWindow(e.sink)) KillTimer(window, static_cast<UINT_PTR>(socket));
    e.candidates.clear();
    e.nextCandidate = 0;
}

// The race is over: `error` 0 (connected on `real`) or the last attempt's error.
void finishRace(SocketHandle socket, Entry& e, int error) {
    endRace(socket, e);
    e.connecting = false;
    if (error != 0) SetLastSocketError(error);
    if (e.sink && (e.events & EventConnect)) deliver(e.sink, {socket, EventConnect, error});
}

// Starts the attempt at the next address on a library socket of its own. Addresses whose
// attempt fails at once are passed over; false when none is left to start.
bool startRacer(SocketHandle socket, Entry& e) {
    const std::uint64_t serial = e.serial;
    HWND window = e.sink ? sinkWindow(e.sink) : nullptr;
    while (window && e.nextCandidate < e.candidates.size()) {
        const sockaddr_storage address = e.candidates[e.nextCandidate++];
        e.sink->onConnecting(addressText(address));
        // The sink may have ended the job and closed the socket while it was told.
        if (!find(socket, serial)) return true;
        const SOCKET racer = ::socket(address.ss_family, SOCK_STREAM, 0);
        if (racer == INVALID_SOCKET) {
            e.raceError = WSAGetLastError();
            continue;
        }
        const BOOL on = TRUE;
        ::setsockopt(racer, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                     sizeof on);
        WSAAsyncSelect(racer, window, NoticeMessage, FD_CONNECT);
        registry().byReal[racer] = socket;
        e.racers.push_back(racer);
        const int length =
            address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (::connect(racer, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
            WSAGetLastError() == WSAEWOULDBLOCK) {
            // Made at once, the notice still comes through the queue.
            if (e.nextCandidate < e.candidates.size())
                SetTimer(window, static_cast<UINT_PTR>(socket), AttemptDelayMs, nullptr);
            return true;
        }
        e.raceError = WSAGetLastError();
        registry().byReal.erase(racer);
        e.racers.pop_back();
        ::closesocket(racer);
    }
    return false;
}

// An attempt of the race has ended: on `real` or on one of the racers.
void raceNotice(SocketHandle socket, Entry& e, SOCKET from, int error) {
    if (error == 0) {
        if (from != e.real) {
            // This attempt's socket becomes the library's one, registered as `real` was.
            Registry& r = registry();
            const HWND window = e.registeredWith;
            registerWithLibrary(socket, e, nullptr, 0);
            r.byReal.erase(e.real);
            if (e.real != static_cast<SOCKET>(socket)) ::closesocket(e.real);
            e.racers.erase(std::find(e.racers.begin(), e.racers.end(), from));
            if (window) WSAAsyncSelect(from, window, 0, 0);
            e.real = from;
            sockaddr_storage own{};
            int length = sizeof own;
            if (::getsockname(from, reinterpret_cast<sockaddr*>(&own), &length) == 0)
                e.family = own.ss_family;
            r.byReal[from] = socket;
            if (window && e.sink && e.events)
                registerWithLibrary(socket, e, window, libraryEvents(e.events));
        }
        return finishRace(socket, e, 0);
    }
    e.raceError = error;
    if (from == e.real) {
        e.realFailed = true;
    } else {
        Registry& r = registry();
        r.byReal.erase(from);
        e.racers.erase(std::find(e.racers.begin(), e.racers.end(), from));
        ::closesocket(from);
    }
    // This address did not answer: the next one now, without waiting for the delay.
    if (HWND window = existingWindow(e.sink)) KillTimer(window, static_cast<UINT_PTR>(socket));
    const std::uint64_t serial = e.serial;
    if (startRacer(socket, e)) return;
    Entry* still = find(socket, serial);
    if (still && still->racers.empty() && still->realFailed) finishRace(socket, *still, error);
}

void handleAttemptTimer(HWND window, SocketHandle socket) {
    KillTimer(window, static_cast<UINT_PTR>(socket));
    Entry* e = find(socket);
    if (!e || e->candidates.empty() || !e->connecting) return;
    startRacer(socket, *e);
}

void connectCandidates(SocketHandle socket, Entry& e, std::vector<sockaddr_storage> addresses,
                       int error) {
    e.candidates = std::move(addresses);
    e.nextCandidate = 0;
    e.racers.clear();
    e.realFailed = false;
    e.raceError = 0;
    if (e.candidates.empty()) {
        SetLastSocketError(error != 0 ? error : ErrorHostNotFound);
        e.connecting = true;
        postNotice(socket, FD_CONNECT, LastSocketError());
        return;
    }
    // The first address on the library's own socket, the others beside it.
    const std::uint64_t serial = e.serial;
    while (e.nextCandidate < e.candidates.size()) {
        const sockaddr_storage address = e.candidates[e.nextCandidate++];
        if (e.sink) {
            e.sink->onConnecting(addressText(address));
            if (!find(socket, serial)) return;
        }
        if (connectTo(socket, e, address, e.nextCandidate > 1)) {
            HWND window = e.sink ? sinkWindow(e.sink) : nullptr;
            if (window && e.nextCandidate < e.candidates.size())
                SetTimer(window, static_cast<UINT_PTR>(socket), AttemptDelayMs, nullptr);
            return;
        }
        e.raceError = LastSocketError();
    }
    e.candidates.clear();
    e.connecting = true;
    postNotice(socket, FD_CONNECT, e.raceError != 0 ? e.raceError : LastSocketError());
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

std::vector<sockaddr_storage> runLookup(const std::string& name, std::uint16_t port, int& error) {
    if (const AddressLookup lookup = addressLookup.load()) return lookup(name, port, error);
    if (const NameLookup lookup = nameLookup.load()) {
        std::vector<sockaddr_storage> out;
        const std::uint32_t address = lookup(name, error);
        if (address != AddressNone) out.push_back(inetAddress(address, port));
        return out;
    }
    return lookupAddresses(name, port, error);
}

void abandonLookup(Entry& e) {
    if (e.lookupSerial == 0) return;
    std::lock_guard lock(lookupMutex);
    lookupSlots().erase(e.lookupSerial);
    e.lookupSerial = 0;
}

}  // namespace

void socketOpened(SocketHandle socket, int family) {
    Entry e;
    e.serial = nextSerial++;
    e.real = static_cast<SOCKET>(socket);
    e.family = family;
    Registry& r = registry();
    r.entries[socket] = std::move(e);
    r.byReal[static_cast<SOCKET>(socket)] = socket;
}

void socketClosing(SocketHandle socket) {
    Registry& r = registry();
    auto it = r.entries.find(socket);
    if (it == r.entries.end()) return;
    Entry& e = it->second;
    abandonLookup(e);
    endRace(socket, e);
    // One try at the closing alert; the socket is closed right after, whatever it says.
    if (e.tls && !e.handshaking) e.tls->shutdown();
    registerWithLibrary(socket, e, nullptr, 0);
    const SOCKET real = e.real;
    r.byReal.erase(real);
    // The caller closes its handle; a socket taken for a later attempt goes here.
    if (real != static_cast<SOCKET>(socket)) ::closesocket(real);
    r.entries.erase(it);
    // Messages already queued for the socket go; the others keep their order.
    for (auto& [sink, window] : r.windows) {
        std::vector<MSG> keep;
        MSG msg;
        while (PeekMessageW(&msg, window, NoticeMessage, NoticeMessage, PM_REMOVE)) {
            const auto about = static_cast<SOCKET>(msg.wParam);
            if (about != real && about != static_cast<SOCKET>(socket)) keep.push_back(msg);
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
        ioctlsocket(e->real, FIONBIO, &on);  // non-blocking all the same
        return 0;
    }
    HWND window = sinkWindow(sink);
    if (!window) {
        SetLastSocketError(WSAENOBUFS);
        return -1;
    }
    if (WSAAsyncSelect(e->real, window, NoticeMessage, libraryEvents(e->events)) != 0) {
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
    if (window) PostMessageW(window, NoticeMessage, e->real, WSAMAKESELECTREPLY(event, error));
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
    if (!connectTo(socket, *e, inetAddress(address, port), false))
        connectFailed(socket, LastSocketError());
}

std::vector<sockaddr_storage> lookupAddresses(const std::string& name, std::uint16_t port,
                                              int& error) {
    error = 0;
    std::vector<sockaddr_storage> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = rc != 0 ? rc : ErrorHostNotFound;  // getaddrinfo answers with WSA codes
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
            auto& inet = reinterpret_cast<sockaddr_in&>(address);
            // Never an attempt at the broadcast address (the "not resolved" value).
            if (inet.sin_addr.s_addr == AddressNone) continue;
            inet.sin_port = port;
        }
        out.push_back(address);
    }
    ::freeaddrinfo(found);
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
        auto addresses = runLookup(name, port, error);
        connectCandidates(socket, *e, std::move(addresses), error);
        return;
    }
    const std::uint64_t serial = nextSerial++;
    {
        std::lock_guard lock(lookupMutex);
        lookupSlots()[serial].window = window;
    }
    const bool started = lookups::startWorker([name = std::move(name), port, socket, serial] {
        int error = 0;
        auto addresses = runLookup(name, port, error);
        std::lock_guard lock(lookupMutex);
        auto it = lookupSlots().find(serial);
        if (it == lookupSlots().end()) return;  // abandoned: the socket was closed
        it->second.done = true;
        it->second.addresses = std::move(addresses);
        it->second.error = error;
        if (!PostMessageW(it->second.window, LookupMessage, socket, static_cast<LPARAM>(serial)))
            lookupSlots().erase(it);  // the window is gone, and the job with it
    });
    if (!started) {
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
    e->tls = tls::createSession(static_cast<int>(e->real), serverName, caFile, error);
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

SOCKET realSocket(SocketHandle socket) {
    Entry* e = find(socket);
    return e ? e->real : INVALID_SOCKET;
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
    destroySinkWindow(it->second);
    r.windows.erase(it);
}

}  // namespace hikyaku::notices
