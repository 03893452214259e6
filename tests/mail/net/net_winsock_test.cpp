// SPDX-License-Identifier: MIT
// Windows Sockets and their notices on real loopback connections, under Wine: a listening
// socket of the test's own on 127.0.0.1, the notices driven by the thread's window
// messages (the sink windows) and the nested wait.

// winsock2.h before windows.h, which would bring in the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/window/recording_services.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/event_wait.h"
#include "mail/net/socket_notices_win32.h"
#include "mail/net/tls_session.h"

using namespace hikyaku;

namespace {

// The window services' test double for every case: it records message boxes and counts
// passes of pending messages, which are the thread's window messages.
tansaku::ui::RecordingServices& recording() {
    static tansaku::ui::RecordingServices services(false);
    return services;
}

struct ServicesEnvironment : ::testing::Environment {
    std::unique_ptr<tansaku::ui::ScopedServices> scope;
    void SetUp() override { scope = std::make_unique<tansaku::ui::ScopedServices>(recording()); }
    void TearDown() override { scope.reset(); }
};

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct Recorder : NoticeSink {
    std::vector<SocketNotice> got;
    std::vector<std::u16string> tried;
    std::function<void(const SocketNotice&)> then;
    void onNotice(const SocketNotice& notice) override {
        got.push_back(notice);
        if (then) then(notice);
    }
    void onConnecting(const std::u16string& address) override { tried.push_back(address); }
};

void handleMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Handles window messages for a while (notices come only through them).
void pump(int ms = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        handleMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    handleMessages();
}

template <typename Done>
void pumpUntil(Done done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        handleMessages();
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// A listening socket on 127.0.0.1 with the accepted peer, in blocking Winsock calls.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        int len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
        ::closesocket(fd_);
    }
    std::u16string portText() const {
        const std::string s = std::to_string(port_);
        return std::u16string(s.begin(), s.end());
    }
    // The waiting connection, or INVALID_SOCKET when none comes within five seconds.
    SOCKET accept() {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fd_, &ready);
        timeval wait{5, 0};
        if (::select(0, &ready, nullptr, nullptr, &wait) != 1) return INVALID_SOCKET;
        return peer_ = ::accept(fd_, nullptr, nullptr);
    }
    void write(const std::string& s) { ::send(peer_, s.data(), static_cast<int>(s.size()), 0); }
    int read(char* buffer, int size) { return ::recv(peer_, buffer, size, 0); }
    void reset() {
        linger l{1, 0};
        ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        closePeer();
    }
    void closePeer() {
        ::closesocket(peer_);
        peer_ = INVALID_SOCKET;
    }
    std::uint16_t port() const { return port_; }

  private:
    SOCKET fd_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

std::u16string closedPortText() {
    std::u16string port;
    {
        Listener gone;
        port = gone.portText();
    }
    return port;
}

class jobNetWinsock : public ::testing::Test {
  protected:
    void SetUp() override {
        std::u16string text;
        ASSERT_EQ(WinsockStartup(text), 0);
        ASSERT_TRUE(text.empty()) << narrow(text);
    }
    void TearDown() override {
        std::u16string text;
        if (socket_ != InvalidSocket) CloseSocket(socket_, text);
        pump(20);
        EXPECT_EQ(WinsockCleanup(text), 0);
    }

    // A socket of the layer connected to `listener`, the peer accepted, notices cleared.
    SocketHandle connectTo(Listener& listener) {
        std::u16string text;
        socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
        EXPECT_NE(socket_, InvalidSocket) << narrow(text);
        Recorder sink;
        SocketAddress address;
        ConnectAsync(socket_, address, u"127.0.0.1", listener.portText(), sink);
        pumpUntil([&] { return !sink.got.empty(); });
        EXPECT_EQ(sink.got.size(), 1u);
        EXPECT_NE(listener.accept(), INVALID_SOCKET);
        AsyncSelect(socket_, nullptr, 0);
        return socket_;
    }

    SocketHandle socket_ = InvalidSocket;
};

}  // namespace

TEST(jobNetWinsockStartup, StartsVersionOneOneAndChecksTheRecord) {
    std::u16string text;
    StartupRecord record;
    ASSERT_EQ(WinsockStartup(text, &record), 0);
    EXPECT_TRUE(text.empty()) << narrow(text);
    EXPECT_EQ(record.version, 0x0101);
    EXPECT_GE(record.maxSockets, 1);
    EXPECT_FALSE(record.description.empty());
    EXPECT_EQ(WinsockCleanup(text), 0);
    EXPECT_TRUE(text.empty());

    // The checks on what a library reports (later ones replace earlier texts).
    const struct {
        std::uint16_t version;
        std::int16_t maxSockets;
        std::u16string text;
    } cases[] = {
        {0x0101, 1, u""},
        {0x0202, 100, u""},
        {0x0001, 10, u"Windows Sockets version 1.0 is not supported by winsock.dll"},
        {0x0100, 10, u"Windows Sockets version 0.1 is not supported by winsock.dll"},
        {0x0101, 0, u"This application requires a minimum of 1 supported sockets."},
        {0x0001, -1, u"This application requires a minimum of 1 supported sockets."},
    };
    for (const auto& c : cases) {
        StartupRecord r;
        r.version = c.version;
        r.maxSockets = c.maxSockets;
        EXPECT_EQ(CheckStartupRecord(r), c.text) << c.version;
    }
}

// The library's own codes read as their Japanese texts. (Whether a call before the
// start-up fails depends on what else in the process has started the library: the
// Schannel DLLs do under Wine.)
TEST(jobNetWinsockErrors, NativeCodesAndTheirTexts) {
    const struct {
        int code;
        std::u16string text;
    } cases[] = {
        {WSAEINTR, u"呼び出しが取り消された。"},
        {WSAEWOULDBLOCK, u"このソケットはノンブロッキング型である。"},
        {WSAEADDRNOTAVAIL, u"指定されたアドレスは使用できない。"},
        {WSAECONNRESET, u"リモートホストから切断された。"},
        {WSAETIMEDOUT, u"接続処理タイムアウト。"},
        {WSAECONNREFUSED, u"接続が拒否された。"},
        {WSAHOST_NOT_FOUND, u"ホストが見つからない。"},
        {WSANO_DATA, u"データレコードの型が要求されていない。"},
        {WSANOTINITIALISED, u"WSAStartup関数を呼び出していないか、失敗しています。"},
        {10062, u"(10062)"},
        {0, u"(0)"},
        {-5, u"(-5)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SocketErrorText(c.code), c.text) << c.code;
    EXPECT_EQ(ErrorWouldBlock, WSAEWOULDBLOCK);
    EXPECT_EQ(ErrorConnectionReset, WSAECONNRESET);
    EXPECT_EQ(ErrorHostNotFound, WSAHOST_NOT_FOUND);
}

TEST_F(jobNetWinsock, DottedAddressesAndUnknownNames) {
    EXPECT_EQ(ResolveHost(u"192.168.0.1"), ::inet_addr("192.168.0.1"));
    EXPECT_EQ(ResolveHost(u"127.1"), ::inet_addr("127.0.0.1"));  // the classic short forms
    EXPECT_EQ(ResolveHost(std::u16string(40, u'a') + u".invalid"), AddressNone);
    EXPECT_EQ(LastSocketError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(ResolveHost(u""), AddressNone);
    EXPECT_EQ(ResolveHost(std::u16string(u"bad\0name", 8)), AddressNone);
}

TEST_F(jobNetWinsock, ConnectNoticeCarriesTheResult) {
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    ASSERT_NE(socket_, InvalidSocket);
    Recorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"127.0.0.1", listener.portText(), sink);
    EXPECT_EQ(address.family, 2);
    EXPECT_EQ(address.port, htons(listener.port()));
    EXPECT_EQ(address.address, htonl(INADDR_LOOPBACK));
    pumpUntil([&] { return !sink.got.empty(); });
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);  // once
    EXPECT_EQ(sink.got[0].event, EventConnect);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, socket_);

    // Nothing listens: the notice carries "connection refused".
    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder refused;
    ConnectAsync(second, address, u"127.0.0.1", closedPortText(), refused);
    pumpUntil([&] { return !refused.got.empty(); });
    ASSERT_EQ(refused.got.size(), 1u);
    EXPECT_EQ(refused.got[0].event, EventConnect);
    EXPECT_EQ(refused.got[0].error, WSAECONNREFUSED);
    EXPECT_EQ(CloseSocket(second, text), 0);
}

// The sink windows' class lives only while a sink window does: the DLL may be unloaded
// once no object of it lives, and no window class of it may outlive that.
TEST_F(jobNetWinsock, SinkWindowClassGoesWithTheLastSink) {
    const auto classRegistered = [] {
        WNDCLASSEXW found{};
        found.cbSize = sizeof found;
        return GetClassInfoExW(GetModuleHandleW(nullptr), L"HikyakuSocketSink", &found) != 0;
    };
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    ASSERT_NE(socket_, InvalidSocket);
    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    {
        auto first = std::make_unique<Recorder>();
        Recorder other;
        SocketAddress address;
        ConnectAsync(socket_, address, u"127.0.0.1", listener.portText(), *first);
        ConnectAsync(second, address, u"127.0.0.1", listener.portText(), other);
        pumpUntil([&] { return !first->got.empty() && !other.got.empty(); });
        EXPECT_TRUE(classRegistered());
        first.reset();
        EXPECT_TRUE(classRegistered()) << "the other sink's window still uses it";
    }
    EXPECT_FALSE(classRegistered());
    // A new sink registers it again.
    Recorder again;
    AsyncSelect(socket_, &again, EventRead);
    EXPECT_TRUE(classRegistered());
    AsyncSelect(socket_, nullptr, 0);
    EXPECT_EQ(CloseSocket(second, text), 0);
}

// No attempt for a name that does not resolve, for the broadcast address or for a port
// that is 0 or not a number: the connect notice says so, as for any failed attempt.
TEST_F(jobNetWinsock, NoAttemptEndsInAConnectNoticeWithTheError) {
    const struct {
        std::u16string host;
        const char16_t* port;
        int error;
    } cases[] = {
        {std::u16string(40, u'x') + u".invalid", u"25", 11001},
        {u"", u"25", 11001},
        {u"255.255.255.255", u"25", 11001},
        {u"127.0.0.1", u"65536", 10049},
        {u"127.0.0.1", u"smtp", 10049},
        {u"127.0.0.1", u"0", 10049},
    };
    for (const auto& c : cases) {
        std::u16string text;
        const SocketHandle s = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
        Recorder sink;
        SocketAddress address;
        ConnectAsync(s, address, c.host, c.port, sink);
        pumpUntil([&] { return !sink.got.empty(); });
        pump(50);
        ASSERT_EQ(sink.got.size(), 1u) << narrow(c.host);
        EXPECT_EQ(sink.got[0].event, EventConnect);
        EXPECT_EQ(sink.got[0].error, c.error) << narrow(c.host);
        EXPECT_EQ(CloseSocket(s, text), 0);
    }
}

namespace {

std::uint32_t slowLookup(const std::string&, int& error) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    error = WSATRY_AGAIN;
    return AddressNone;
}

std::uint32_t loopbackLookup(const std::string& name, int& error) {
    error = 0;
    if (name == "mail.test") return htonl(INADDR_LOOPBACK);
    error = WSAHOST_NOT_FOUND;
    return AddressNone;
}

std::atomic<bool> timerFired{false};
void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) { timerFired = true; }

}  // namespace

// A name server that does not answer must not hold up the thread: messages go on being
// handled while the name is looked up, and closing the socket abandons the lookup.
TEST_F(jobNetWinsock, NamesAreLookedUpWithoutBlockingTheThread) {
    notices::setNameLookup(slowLookup);
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    timerFired = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, onTimer);
    const auto start = std::chrono::steady_clock::now();
    ConnectAsync(socket_, address, u"slow.test", u"25", sink);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    pumpUntil([&] { return timerFired.load(); }, 1000);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(CloseSocket(socket_, text), 0);  // abandons the lookup
    socket_ = InvalidSocket;
    pump(2500);  // the worker's answer comes, and goes nowhere
    EXPECT_TRUE(sink.got.empty());
    notices::setNameLookup(nullptr);
}

TEST_F(jobNetWinsock, ALookedUpNameIsConnectedTo) {
    notices::setNameLookup(loopbackLookup);
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"mail.test", listener.portText(), sink);
    EXPECT_EQ(address.address, AddressNone);  // not known yet
    pumpUntil([&] { return !sink.got.empty(); });
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"127.0.0.1"}));
    ASSERT_NE(listener.accept(), INVALID_SOCKET);
    EXPECT_EQ(SendBytes(socket_, "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(listener.read(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');

    Recorder other;
    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    ConnectAsync(second, address, u"unknown.test", listener.portText(), other);
    pumpUntil([&] { return !other.got.empty(); });
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(CloseSocket(second, text), 0);
    notices::setNameLookup(nullptr);
}

namespace {

sockaddr_storage inet(std::uint32_t hostOrder, std::uint16_t port) {
    sockaddr_storage out{};
    auto& a = reinterpret_cast<sockaddr_in&>(out);
    a.sin_family = AF_INET;
    a.sin_port = port;
    a.sin_addr.s_addr = htonl(hostOrder);
    return out;
}

// A name with two addresses: 127.0.0.2 first, where nothing listens (the listener is
// bound to 127.0.0.1 alone), then 127.0.0.1.
std::vector<sockaddr_storage> refusedThenListening(const std::string&, std::uint16_t port,
                                                   int& error) {
    error = 0;
    return {inet(0x7F000002, port), inet(INADDR_LOOPBACK, port)};
}

// A listening socket on the IPv6 loopback, when the machine has one.
struct Listener6 {
    SOCKET fd = INVALID_SOCKET;
    std::uint16_t port = 0;
    Listener6() {
        fd = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        int len = sizeof a;
        if (fd == INVALID_SOCKET || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin6_port);
    }
    ~Listener6() {
        if (fd != INVALID_SOCKET) ::closesocket(fd);
    }
    std::u16string portText() const {
        const std::string s = std::to_string(port);
        return std::u16string(s.begin(), s.end());
    }
};

}  // namespace

// Every address of a name is tried in turn until one connects; the sink hears of each
// attempt and gets one connect notice, on the handle it holds. When none answers, that
// one notice carries the last attempt's error.
TEST_F(jobNetWinsock, TheAddressesOfANameAreTriedUntilOneConnects) {
    notices::setAddressLookup(refusedThenListening);
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"two.test", listener.portText(), sink);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, socket_);
    EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"127.0.0.2", u"127.0.0.1"}));
    ASSERT_NE(listener.accept(), INVALID_SOCKET);
    EXPECT_EQ(SendBytes(socket_, "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(listener.read(&byte, 1), 1);
    // The notices follow the socket that connected.
    Recorder reader;
    ArmReadNotice(socket_, reader);
    listener.write("220 ready\r\n");
    pumpUntil([&] { return !reader.got.empty(); });
    ASSERT_EQ(reader.got.size(), 1u);
    EXPECT_EQ(reader.got[0].socket, socket_);
    char buffer[32];
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), 11);

    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder none;
    ConnectAsync(second, address, u"two.test", closedPortText(), none);
    pumpUntil([&] { return !none.got.empty(); });
    pump(100);
    notices::setAddressLookup(nullptr);
    ASSERT_EQ(none.got.size(), 1u);
    EXPECT_EQ(none.got[0].error, WSAECONNREFUSED);
    EXPECT_EQ(none.tried.size(), 2u);
    EXPECT_EQ(CloseSocket(second, text), 0);
}

namespace {

// ::1 then 127.0.0.1 on the same port: the IPv6 listener's queue is full, so the system
// drops further connection requests without an answer (a broken IPv6 path); the IPv4 one
// answers.
struct DropThenAnswer {
    SOCKET six = INVALID_SOCKET, four = INVALID_SOCKET;
    std::vector<SOCKET> fillers;
    std::uint16_t port = 0;
    DropThenAnswer() {
        for (int tries = 0; tries < 50 && port == 0; ++tries) {
            six = ::socket(AF_INET6, SOCK_STREAM, 0);
            const DWORD only = 1;
            ::setsockopt(six, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only),
                         sizeof only);
            sockaddr_in6 a6{};
            a6.sin6_family = AF_INET6;
            a6.sin6_addr = in6addr_loopback;
            int len = sizeof a6;
            if (six == INVALID_SOCKET ||
                ::bind(six, reinterpret_cast<sockaddr*>(&a6), sizeof a6) != 0 ||
                ::getsockname(six, reinterpret_cast<sockaddr*>(&a6), &len) != 0) {
                if (six != INVALID_SOCKET) ::closesocket(six);
                six = INVALID_SOCKET;
                return;  // no IPv6 loopback
            }
            four = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_storage a4 = inet(INADDR_LOOPBACK, a6.sin6_port);
            if (::bind(four, reinterpret_cast<sockaddr*>(&a4), sizeof(sockaddr_in)) == 0) {
                port = ntohs(a6.sin6_port);
            } else {
                ::closesocket(four);
                ::closesocket(six);
                four = six = INVALID_SOCKET;
            }
        }
        if (port == 0) return;
        ::listen(four, 4);
        ::listen(six, 0);
        for (int i = 0; i < 2; ++i) {
            const SOCKET filler = ::socket(AF_INET6, SOCK_STREAM, 0);
            u_long on = 1;
            ioctlsocket(filler, FIONBIO, &on);
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_addr = in6addr_loopback;
            to.sin6_port = htons(port);
            ::connect(filler, reinterpret_cast<sockaddr*>(&to), sizeof to);
            fillers.push_back(filler);
        }
        pump(200);
    }
    ~DropThenAnswer() {
        for (SOCKET f : fillers) ::closesocket(f);
        if (four != INVALID_SOCKET) ::closesocket(four);
        if (six != INVALID_SOCKET) ::closesocket(six);
    }
    std::u16string portText() const {
        const std::string s = std::to_string(port);
        return std::u16string(s.begin(), s.end());
    }
};

std::vector<sockaddr_storage> sixThenFour(const std::string&, std::uint16_t port, int& error) {
    error = 0;
    std::vector<sockaddr_storage> out(2);
    auto& six = reinterpret_cast<sockaddr_in6&>(out[0]);
    six.sin6_family = AF_INET6;
    six.sin6_port = port;
    six.sin6_addr = in6addr_loopback;
    out[1] = inet(INADDR_LOOPBACK, port);
    return out;
}

}  // namespace

// RFC 8305: an address that does not answer does not hold the next one back. The IPv4
// address is tried 250 ms after the silent IPv6 one and wins, on the handle the sink holds.
TEST_F(jobNetWinsock, AnAddressThatDropsConnectionsDoesNotHoldTheNextBack) {
    DropThenAnswer listeners;
    if (listeners.port == 0) GTEST_SKIP() << "no IPv6 loopback, or no port free on both";
    notices::setAddressLookup(sixThenFour);
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    const auto started = std::chrono::steady_clock::now();
    ConnectAsync(socket_, address, u"dual.test", listeners.portText(), sink);
    pumpUntil([&] { return !sink.got.empty(); }, 5000);
    const auto took = std::chrono::steady_clock::now() - started;
    notices::setAddressLookup(nullptr);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, socket_);
    EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"::1", u"127.0.0.1"}));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    const SOCKET accepted = ::accept(listeners.four, nullptr, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(SendBytes(socket_, "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(::recv(accepted, &byte, 1, 0), 1);
    ::closesocket(accepted);
    pump(300);
    EXPECT_EQ(sink.got.size(), 1u);
}

// An IPv6 address, bare or in brackets, is connected to through the same handle.
TEST_F(jobNetWinsock, AnIpv6AddressIsConnectedTo) {
    Listener6 listener;
    if (listener.port == 0) GTEST_SKIP() << "no IPv6 loopback here";
    for (const char16_t* host : {u"::1", u"[::1]"}) {
        std::u16string text;
        const SocketHandle s = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
        Recorder sink;
        SocketAddress address;
        ConnectAsync(s, address, host, listener.portText(), sink);
        pumpUntil([&] { return !sink.got.empty(); });
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].error, 0);
        EXPECT_EQ(sink.got[0].socket, s);
        EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"::1"}));
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listener.fd, &ready);
        timeval wait{5, 0};
        ASSERT_EQ(::select(0, &ready, nullptr, nullptr, &wait), 1);
        const SOCKET peer = ::accept(listener.fd, nullptr, nullptr);
        ASSERT_NE(peer, INVALID_SOCKET);
        EXPECT_EQ(SendBytes(s, "6", 1), 1);
        char byte = 0;
        EXPECT_EQ(::recv(peer, &byte, 1, 0), 1);
        EXPECT_EQ(byte, '6');
        ::closesocket(peer);
        EXPECT_EQ(CloseSocket(s, text), 0);
    }
}

TEST_F(jobNetWinsock, StreamSocketsSendWithoutDelay) {
    Listener listener;
    connectTo(listener);
    BOOL on = FALSE;
    int length = sizeof on;
    ASSERT_EQ(
        ::getsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on), &length), 0);
    EXPECT_TRUE(on);
}

TEST_F(jobNetWinsock, ReadNoticeWaitsForAReceiveBeforeTheNext) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    listener.write("0123456789");
    pump(50);
    ArmReadNotice(socket_, sink);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);  // data still waiting, yet no second notice
    EXPECT_EQ(sink.got[0].event, EventRead);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, socket_);

    char buffer[16];
    EXPECT_EQ(ReceiveBytes(socket_, buffer, 4), 4);
    pumpUntil([&] { return sink.got.size() == 2; });
    EXPECT_EQ(sink.got.size(), 2u);  // the rest is still there: the receive re-armed it
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    pump(100);
    EXPECT_EQ(sink.got.size(), 2u);  // nothing left, nothing told
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), -1);
    EXPECT_EQ(LastSocketError(), WSAEWOULDBLOCK);
}

// The peer's close comes as a read notice, whose receive finds the end of the stream,
// also after the data that came before it.
TEST_F(jobNetWinsock, APeerClosingEndsTheStream) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    ArmReadNotice(socket_, sink);
    listener.write("221 bye\r\n");
    listener.closePeer();
    char buffer[64];
    std::string got;
    int last = -2;
    // Every read notice is answered with a receive, as the conversation does.
    sink.then = [&](const SocketNotice&) {
        last = ReceiveBytes(socket_, buffer, 4);
        if (last > 0) got.append(buffer, last);
    };
    pumpUntil([&] { return last == 0; });
    EXPECT_EQ(got, "221 bye\r\n");
    EXPECT_EQ(last, 0);
    for (const auto& n : sink.got) EXPECT_EQ(n.event, EventRead);
}

// A peer that drops the connection hard (linger 0): the read notice comes, the receive
// ends the stream (Wine closes such a socket in order, so the end of the stream; Windows
// resets it, 10054), and sending fails as data without ending the process.
TEST_F(jobNetWinsock, ADroppedConnectionFailsAsData) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    ArmReadNotice(socket_, sink);
    listener.reset();
    pumpUntil([&] { return !sink.got.empty(); });
    ASSERT_FALSE(sink.got.empty());
    EXPECT_EQ(sink.got[0].event, EventRead);
    char buffer[8];
    SetLastSocketError(0);
    const int got = ReceiveBytes(socket_, buffer, sizeof buffer);
    if (got == 0) {
        EXPECT_EQ(LastSocketError(), 0);
    } else {
        EXPECT_EQ(got, -1);
        EXPECT_EQ(LastSocketError(), WSAECONNRESET);
    }
    const std::string line(1000, 'x');
    int result = 0;
    for (int i = 0; i < 10 && result >= 0; ++i) result = SendBytes(socket_, line.data(), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_NE(LastSocketError(), 0);
}

TEST_F(jobNetWinsock, WriteNoticeComesAtOnceOnAWritableSocket) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    EXPECT_EQ(AsyncSelect(socket_, &sink, EventWrite), 0);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(50);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].event, EventWrite);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(AsyncSelect(socket_, &sink, EventWrite), 0);  // registering again tells again
    pumpUntil([&] { return sink.got.size() == 2; });
    EXPECT_EQ(sink.got.size(), 2u);
}

// A send that finds the socket full fails with 10035, and the write notice follows once
// the peer has taken enough.
TEST_F(jobNetWinsock, AFullSocketTellsWhenItTakesMore) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    AsyncSelect(socket_, &sink, EventWrite);
    pumpUntil([&] { return !sink.got.empty(); });
    sink.got.clear();
    const std::string block(65536, 'y');
    int sent = 0;
    long long total = 0;
    while ((sent = SendBytes(socket_, block.data(), static_cast<int>(block.size()))) > 0)
        total += sent;
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(LastSocketError(), WSAEWOULDBLOCK);
    pump(100);
    EXPECT_TRUE(sink.got.empty());  // still full: the peer reads nothing
    std::vector<char> drain(1 << 16);
    long long read = 0;
    while (read < total && sink.got.empty()) {
        const int got = listener.read(drain.data(), static_cast<int>(drain.size()));
        if (got <= 0) break;
        read += got;
        pump(5);
    }
    pumpUntil([&] { return !sink.got.empty(); });
    ASSERT_FALSE(sink.got.empty());
    EXPECT_EQ(sink.got[0].event, EventWrite);
}

// One registration per socket: the later one (another sink, other events) replaces the
// earlier, and what was queued for the earlier is not told.
TEST_F(jobNetWinsock, RegisteringAgainReplacesTheRegistration) {
    Listener listener;
    connectTo(listener);
    listener.write("220 ready\r\n");
    pump(50);
    Recorder reader, writer;
    AsyncSelect(socket_, &reader, EventRead);   // data waiting: its notice is queued...
    AsyncSelect(socket_, &writer, EventWrite);  // ...and replaced before it is handled
    pump(100);
    EXPECT_TRUE(reader.got.empty());
    ASSERT_EQ(writer.got.size(), 1u);
    EXPECT_EQ(writer.got[0].event, EventWrite);
}

TEST_F(jobNetWinsock, ClosingDropsNoticesNotYetDelivered) {
    Listener listener;
    connectTo(listener);
    listener.write("data");
    pump(50);
    Recorder sink;
    AsyncSelect(socket_, &sink, EventRead);
    AsyncSelect(socket_, &sink, EventRead | EventWrite);  // several queued at once
    Sleep(50);
    std::u16string text;
    const SocketHandle closed = socket_;
    EXPECT_EQ(CloseSocket(socket_, text), 0);
    socket_ = InvalidSocket;
    EXPECT_EQ(CloseSocket(closed, text), -1);
    EXPECT_EQ(LastSocketError(), WSAENOTSOCK);
    EXPECT_EQ(text, u"ソケット以外を指定した。");

    // A new socket may get the same handle, registered with the same sink: the old
    // socket's notices are still not its own.
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    AsyncSelect(socket_, &sink, EventRead);
    pump(100);
    EXPECT_TRUE(sink.got.empty());
}

TEST_F(jobNetWinsock, ASinkMayCloseItsSocketInsideTheNotice) {
    Listener listener;
    connectTo(listener);
    listener.write("bye");
    Recorder sink;
    sink.then = [this](const SocketNotice& n) {
        std::u16string text;
        EXPECT_EQ(CloseSocket(n.socket, text), 0);
        socket_ = InvalidSocket;
    };
    AsyncSelect(socket_, &sink, EventRead | EventWrite);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(50);
    EXPECT_EQ(sink.got.size(), 1u);
}

// A sink that goes takes its window and what was queued there.
TEST_F(jobNetWinsock, ASinkThatGoesHearsNothingMore) {
    Listener listener;
    connectTo(listener);
    {
        Recorder gone;
        AsyncSelect(socket_, &gone, EventWrite);
    }
    pump(100);
    Recorder next;
    EXPECT_EQ(AsyncSelect(socket_, &next, EventWrite), 0);
    pumpUntil([&] { return !next.got.empty(); });
    EXPECT_EQ(next.got.size(), 1u);
}

TEST_F(jobNetWinsock, UnknownHandlesFail) {
    std::u16string text;
    const SocketHandle unknown = 12345;
    EXPECT_EQ(AsyncSelect(unknown, nullptr, EventRead), -1);
    EXPECT_EQ(SendBytes(unknown, "x", 1), -1);
    EXPECT_EQ(LastSocketError(), WSAENOTSOCK);
    char byte;
    EXPECT_EQ(ReceiveBytes(unknown, &byte, 1), -1);
    EXPECT_EQ(QueuedSendBytes(unknown), -1);
    EXPECT_EQ(LastSocketError(), WSAENOTSOCK);
    Recorder sink;
    EXPECT_EQ(StartTlsAsync(unknown, u"localhost", u"", sink), WSAENOTSOCK);
    EXPECT_EQ(CreateSocket(99, SocketTypeStream, text), InvalidSocket);
    EXPECT_EQ(text, SocketErrorText(LastSocketError()));
    EXPECT_FALSE(text.empty());
}

// The TLS hand-over runs on the socket's notices and ends in one connect notice to the
// sink given; a peer that is no TLS server makes it fail with a TLS error. A build
// without a TLS library refuses at once (no notice then).
TEST_F(jobNetWinsock, TlsHandOverEndsInAConnectNotice) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    listener.write("220 plain text, no TLS here\r\n");
    listener.closePeer();
    const int started = StartTlsAsync(socket_, u"localhost", u"", sink);
    if (started != 0) {
        EXPECT_EQ(started, tls::TlsSetupFailed);
        EXPECT_EQ(LastSocketError(), tls::TlsSetupFailed);
        pump(100);
        EXPECT_TRUE(sink.got.empty());
        return;
    }
    pumpUntil([&] { return !sink.got.empty(); });
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].event, EventConnect);
    EXPECT_TRUE(tls::IsTlsError(sink.got[0].error)) << sink.got[0].error;
    EXPECT_EQ(sink.got[0].socket, socket_);
}

// What the peer has not acknowledged: a count no larger than what was sent, or −1 with
// the platform's reason where it cannot tell.
TEST_F(jobNetWinsock, QueuedBytesAreCountedOrRefusedWithAReason) {
    Listener listener;
    connectTo(listener);
    ASSERT_EQ(SendBytes(socket_, "hello", 5), 5);
    const int queued = QueuedSendBytes(socket_);
    if (queued < 0) {
        EXPECT_NE(LastSocketError(), 0);
        EXPECT_NE(LastSocketError(), WSAENOTSOCK);
    } else {
        EXPECT_LE(queued, 5);
    }
}

// ConnectAsync and ArmReadNotice end with one pass of pending messages: a notice due by
// then is handled before they return.
TEST_F(jobNetWinsock, RegistrationsProcessPendingMessagesOnce) {
    Listener listener;
    connectTo(listener);
    listener.write("x");
    pump(50);
    auto& services = recording();
    const int before = services.pendingPasses;
    Recorder sink;
    ArmReadNotice(socket_, sink);
    EXPECT_EQ(services.pendingPasses, before + 1);
    EXPECT_EQ(sink.got.size(), 1u);
}

// The nested wait handles messages until its condition ends it; a quit request seen in
// between reaches the host's loop after the wait.
TEST(jobNetWinsockWait, WaitsOnWindowMessagesAndKeepsAQuitForTheHost) {
    timerFired = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, onTimer);
    PostQuitMessage(7);
    int rounds = 0;
    WaitWhile([&] {
        ++rounds;
        return !timerFired.load();
    });
    KillTimer(nullptr, timer);
    EXPECT_TRUE(timerFired);
    EXPECT_LT(rounds, 100);  // it blocked between messages, no spinning
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(jobNetWinsockBoxes, TextCaptionAndIcon) {
    using tansaku::ui::MessageIcon;
    auto& services = recording();
    services.boxes.clear();
    services.busyBeforeBox.clear();
    services.setBusyPointer(true);
    ShowWarning(u"タイムアウトが発生しました！");
    services.setBusyPointer(true);
    ShowApplicationError(u"接続が拒否された。");
    ShowInformation(u"メッセージが送信されました！");
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[0].text, u"タイムアウトが発生しました！");
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(services.boxes[1].text, u"アプリケーションエラー！\r\n接続が拒否された。");
    EXPECT_EQ(services.boxes[1].icon, MessageIcon::Exclamation);
    EXPECT_EQ(services.boxes[2].text, u"メッセージが送信されました！");
    EXPECT_EQ(services.boxes[2].icon, MessageIcon::Information);
    for (const auto& box : services.boxes) EXPECT_EQ(box.caption, u"メール送信");
    EXPECT_EQ(services.busyBeforeBox, (std::vector<bool>{false, false, false}));
}
