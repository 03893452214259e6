// SPDX-License-Identifier: MIT
// Sockets and their notices on real loopback connections.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "base/window/recording_services.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices_posix.h"
#include "mail/net/tls_session.h"
#include "tests/support/qt_app_environment.h"

using namespace hikyaku;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

struct Recorder : NoticeSink {
    std::vector<SocketNotice> got;
    std::function<void(const SocketNotice&)> then;
    void onNotice(const SocketNotice& notice) override {
        got.push_back(notice);
        if (then) then(notice);
    }
};

// Handles events for a while (notices come only through the event loop).
void pump(int ms = 100) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename Done>
void pumpUntil(Done done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    std::u16string portText() const {
        const std::string s = std::to_string(port_);
        return std::u16string(s.begin(), s.end());
    }
    int accept() { return peer_ = ::accept(fd_, nullptr, nullptr); }
    void write(const std::string& s) { ::send(peer_, s.data(), s.size(), MSG_NOSIGNAL); }
    void reset() {
        linger l{1, 0};
        ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(peer_);
        peer_ = -1;
    }
    void closePeer() {
        ::close(peer_);
        peer_ = -1;
    }
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    int peer_ = -1;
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

class jobNetSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        std::u16string text;
        ASSERT_EQ(WinsockStartup(text), 0);
    }
    void TearDown() override {
        std::u16string text;
        if (socket_ != InvalidSocket) CloseSocket(socket_, text);
        EXPECT_EQ(WinsockCleanup(text), 0);
    }

    // A socket connected to `listener`, its connect notice already handled.
    SocketHandle connectTo(Listener& listener) {
        std::u16string text;
        socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
        EXPECT_NE(socket_, InvalidSocket);
        Recorder connect;
        SocketAddress address;
        ConnectAsync(socket_, address, u"127.0.0.1", listener.portText(), connect);
        pumpUntil([&] { return !connect.got.empty(); });
        EXPECT_EQ(connect.got.size(), 1u);
        listener.accept();
        return socket_;
    }

    tansaku::ui::RecordingServices services_{false};
    tansaku::ui::ScopedServices scope_{services_};
    SocketHandle socket_ = InvalidSocket;
};

}  // namespace

TEST(jobNetResolve, DottedAddressesAndUnknownNames) {
    EXPECT_EQ(ResolveHost(u"192.168.0.1"), ::inet_addr("192.168.0.1"));
    EXPECT_EQ(ResolveHost(u"127.1"), ::inet_addr("127.0.0.1"));  // the classic short forms
    EXPECT_EQ(ResolveHost(std::u16string(70, u'a') + u".example"), AddressNone);
    EXPECT_EQ(LastSocketError(), 11001);
    EXPECT_EQ(ResolveHost(u""), AddressNone);
    EXPECT_EQ(ResolveHost(u"bad\0name"), AddressNone);
}

TEST_F(jobNetSockets, ConnectNoticeCarriesTheResult) {
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"127.0.0.1", listener.portText(), sink);
    EXPECT_EQ(address.family, 2);
    EXPECT_EQ(address.port, htons(listener.port()));
    EXPECT_EQ(address.address, htonl(INADDR_LOOPBACK));
    pump(200);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].event, EventConnect);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, socket_);

    // Nothing listens: the notice carries "connection refused".
    const std::u16string port = closedPortText();
    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder refused;
    ConnectAsync(second, address, u"127.0.0.1", port, refused);
    pumpUntil([&] { return !refused.got.empty(); });
    ASSERT_EQ(refused.got.size(), 1u);
    EXPECT_EQ(refused.got[0].error, 10061);
    EXPECT_EQ(CloseSocket(second, text), 0);
}

// No attempt for a name that does not resolve or a port that is 0 or not a number: the
// connect notice says so, as for any failed attempt.
TEST_F(jobNetSockets, NoAttemptEndsInAConnectNoticeWithTheError) {
    const struct {
        std::u16string host;
        const char16_t* port;
        int error;
    } cases[] = {
        {std::u16string(64, u'x') + u".invalid", u"25", 11001},
        {u"", u"25", 11001},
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
        ASSERT_EQ(sink.got.size(), 1u) << q(c.host).toStdString();
        EXPECT_EQ(sink.got[0].event, EventConnect);
        EXPECT_EQ(sink.got[0].error, c.error) << q(c.host).toStdString();
        EXPECT_EQ(CloseSocket(s, text), 0);
    }
}

// A name server that does not answer must not hold up the thread: events go on being
// handled while the name is looked up, and closing the socket abandons the lookup.
std::uint32_t slowLookup(const std::string&, int& error) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    error = 11002;
    return AddressNone;
}

std::uint32_t loopbackLookup(const std::string& name, int& error) {
    error = 0;
    if (name == "mail.test") return htonl(INADDR_LOOPBACK);
    error = 11001;
    return AddressNone;
}

TEST_F(jobNetSockets, NamesAreLookedUpWithoutBlockingTheThread) {
    notices::setNameLookup(slowLookup);
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    bool timerFired = false;
    QTimer::singleShot(50, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    ConnectAsync(socket_, address, u"slow.test", u"25", sink);
    EXPECT_LT(clock.elapsed(), 1000);
    pumpUntil([&] { return timerFired; }, 1000);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(CloseSocket(socket_, text), 0);  // abandons the lookup
    socket_ = InvalidSocket;
    pump(100);
    EXPECT_TRUE(sink.got.empty());
    notices::setNameLookup(nullptr);
}

TEST_F(jobNetSockets, ALookedUpNameIsConnectedTo) {
    notices::setNameLookup(loopbackLookup);
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    Recorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"mail.test", listener.portText(), sink);
    pumpUntil([&] { return !sink.got.empty(); });
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    Recorder other;
    SocketHandle second = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    ConnectAsync(second, address, u"unknown.test", listener.portText(), other);
    pumpUntil([&] { return !other.got.empty(); });
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].error, 11001);
    EXPECT_EQ(CloseSocket(second, text), 0);
    notices::setNameLookup(nullptr);
}

// A connection that was made and reset before its notice was handled was made: the
// reset is the error of the next receive, not a failed connection.
TEST(jobNetConnectResult, AResetAfterTheConnectionIsNoFailedConnect) {
    const struct {
        int soError;
        int notice;
        int later;
    } cases[] = {
        {0, 0, 0},
        {ECONNREFUSED, 10061, 0},
        {ETIMEDOUT, 10060, 0},
        {EHOSTUNREACH, 10065, 0},
        {ECONNRESET, 0, 10054},
    };
    for (const auto& c : cases) {
        int later = 0;
        EXPECT_EQ(notices::connectNoticeError(c.soError, later), c.notice) << c.soError;
        EXPECT_EQ(later, c.later) << c.soError;
    }
}

// A small send (the end-of-data line after the last batch) must not wait for the
// server's acknowledgement of the data before it.
TEST_F(jobNetSockets, StreamSocketsSendWithoutDelay) {
    Listener listener;
    connectTo(listener);
    int on = 0;
    socklen_t length = sizeof on;
    ASSERT_EQ(::getsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, &length), 0);
    EXPECT_NE(on, 0);
}

TEST_F(jobNetSockets, ReadNoticeWaitsForAReceiveBeforeTheNext) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    listener.write("0123456789");
    ArmReadNotice(socket_, sink);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);  // data still waiting, yet no second notice
    EXPECT_EQ(sink.got[0].event, EventRead);
    EXPECT_EQ(sink.got[0].error, 0);

    char buffer[16];
    EXPECT_EQ(ReceiveBytes(socket_, buffer, 4), 4);
    pumpUntil([&] { return sink.got.size() == 2; });
    EXPECT_EQ(sink.got.size(), 2u);  // the rest is still there: the receive re-armed it
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), 6);
    pump(100);
    EXPECT_EQ(sink.got.size(), 2u);  // nothing left, nothing told

    listener.closePeer();
    pumpUntil([&] { return sink.got.size() == 3; });
    ASSERT_EQ(sink.got.size(), 3u);
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), 0);  // the end of the stream
}

TEST_F(jobNetSockets, WriteNoticeComesAtOnceOnAWritableSocket) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    EXPECT_EQ(AsyncSelect(socket_, &sink, EventWrite), 0);
    pump(100);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].event, EventWrite);
    EXPECT_EQ(AsyncSelect(socket_, &sink, EventWrite), 0);  // registering again tells again
    pump(100);
    EXPECT_EQ(sink.got.size(), 2u);
}

TEST_F(jobNetSockets, RegisteringAgainReplacesTheRegistration) {
    Listener listener;
    connectTo(listener);
    listener.write("220 ready\r\n");
    pump(50);
    Recorder reader, writer;
    ArmReadNotice(socket_, reader);  // data waiting: may be told at once...
    reader.got.clear();
    AsyncSelect(socket_, &reader, EventRead);
    AsyncSelect(socket_, &writer, EventWrite);  // ...but this replaces it before any pass
    pump(100);
    EXPECT_TRUE(reader.got.empty());
    EXPECT_EQ(writer.got.size(), 1u);
}

TEST_F(jobNetSockets, ClosingDropsNoticesNotYetDelivered) {
    Listener listener;
    connectTo(listener);
    listener.write("data");
    pump(50);
    Recorder sink;
    AsyncSelect(socket_, &sink, EventRead);
    std::u16string text;
    EXPECT_EQ(CloseSocket(socket_, text), 0);
    EXPECT_EQ(CloseSocket(socket_, text), -1);
    EXPECT_EQ(LastSocketError(), 10038);
    socket_ = InvalidSocket;
    pump(100);
    EXPECT_TRUE(sink.got.empty());
}

TEST_F(jobNetSockets, ASinkMayCloseItsSocketInsideTheNotice) {
    Listener listener;
    connectTo(listener);
    listener.write("bye");
    Recorder sink;
    sink.then = [this](const SocketNotice& n) {
        std::u16string text;
        EXPECT_EQ(CloseSocket(n.socket, text), 0);
        socket_ = InvalidSocket;
    };
    ArmReadNotice(socket_, sink);
    pumpUntil([&] { return !sink.got.empty(); });
    pump(50);
    EXPECT_EQ(sink.got.size(), 1u);
}

TEST_F(jobNetSockets, AResetConnectionFailsWithoutEndingTheProcess) {
    Listener listener;
    connectTo(listener);
    listener.reset();
    pump(50);
    char buffer[8];
    EXPECT_EQ(ReceiveBytes(socket_, buffer, sizeof buffer), -1);
    EXPECT_EQ(LastSocketError(), 10054);
    // Writing to the dropped connection is an error, not a signal that ends the process.
    const std::string line(1000, 'x');
    int result = 0;
    for (int i = 0; i < 10 && result >= 0; ++i) result = SendBytes(socket_, line.data(), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastSocketError(), 10054);
}

TEST_F(jobNetSockets, AFullSocketReportsWouldBlockAndTellsWhenItTakesMore) {
    Listener listener;
    connectTo(listener);
    Recorder sink;
    AsyncSelect(socket_, &sink, EventWrite);
    pump(50);
    sink.got.clear();
    const std::string block(65536, 'y');
    int sent = 0;
    while ((sent = SendBytes(socket_, block.data(), static_cast<int>(block.size()))) > 0) {
    }
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(LastSocketError(), 10035);
    pump(50);
    EXPECT_TRUE(sink.got.empty());  // still full: the peer reads nothing
}

TEST_F(jobNetSockets, UnknownHandlesFail) {
    std::u16string text;
    EXPECT_EQ(AsyncSelect(12345, nullptr, EventRead), -1);
    EXPECT_EQ(SendBytes(12345, "x", 1), -1);
    EXPECT_EQ(LastSocketError(), 10038);
    EXPECT_EQ(CreateSocket(99, SocketTypeStream, text), InvalidSocket);
    EXPECT_EQ(text, SocketErrorText(10047));
}

namespace {

// A name with two addresses: IPv6 loopback first, where nothing listens on the port, then
// IPv4 loopback, where the test's listener is.
std::vector<sockaddr_storage> sixThenFour(const std::string&, std::uint16_t port, int& error) {
    error = 0;
    std::vector<sockaddr_storage> out(2);
    auto& six = reinterpret_cast<sockaddr_in6&>(out[0]);
    six.sin6_family = AF_INET6;
    six.sin6_port = port;
    six.sin6_addr = in6addr_loopback;
    auto& four = reinterpret_cast<sockaddr_in&>(out[1]);
    four.sin_family = AF_INET;
    four.sin_port = port;
    four.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return out;
}

struct AddressRecorder : Recorder {
    std::vector<std::u16string> tried;
    void onConnecting(const std::u16string& address) override { tried.push_back(address); }
};

}  // namespace

// Every address of a name is tried in the resolver's order until one connects; the sink
// hears of each attempt, and the connect notice comes once, for the one that answered.
// The socket keeps its handle when it changes family on the way.
TEST_F(jobNetSockets, TheAddressesOfANameAreTriedUntilOneConnects) {
    notices::setAddressLookup(sixThenFour);
    Listener listener;
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    const SocketHandle handle = socket_;
    AddressRecorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"two.test", listener.portText(), sink);
    pumpUntil([&] { return !sink.got.empty(); });
    notices::setAddressLookup(nullptr);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, handle);
    EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"::1", u"127.0.0.1"}));
    // The connection works: bytes reach the listener.
    ASSERT_GE(listener.accept(), 0);
    EXPECT_EQ(SendBytes(socket_, "x", 1), 1);
}

// When no address answers, the one connect notice carries the last attempt's error.
TEST_F(jobNetSockets, WhenNoAddressAnswersTheNoticeTellsTheLastError) {
    notices::setAddressLookup(sixThenFour);
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    AddressRecorder sink;
    SocketAddress address;
    ConnectAsync(socket_, address, u"two.test", closedPortText(), sink);
    pumpUntil([&] { return !sink.got.empty(); });
    notices::setAddressLookup(nullptr);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 10061);  // refused
    EXPECT_EQ(sink.tried.size(), 2u);
}

namespace {

// An IPv6 listener on ::1 whose queue is full: the system drops every further connection
// request without an answer, as a broken IPv6 path on a real network does. Beside it, on
// the same port, an IPv4 listener on 127.0.0.1 that answers.
class DualListeners {
  public:
    DualListeners() {
        for (int tries = 0; tries < 50 && port_ == 0; ++tries) {
            six_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(six_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            sockaddr_in6 a6{};
            a6.sin6_family = AF_INET6;
            a6.sin6_addr = in6addr_loopback;
            if (::bind(six_, reinterpret_cast<sockaddr*>(&a6), sizeof a6) != 0) {
                ::close(six_);
                six_ = -1;
                return;  // no IPv6 loopback here
            }
            socklen_t len = sizeof a6;
            ::getsockname(six_, reinterpret_cast<sockaddr*>(&a6), &len);
            four_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a4{};
            a4.sin_family = AF_INET;
            a4.sin_port = a6.sin6_port;
            a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(four_, reinterpret_cast<sockaddr*>(&a4), sizeof a4) == 0) {
                port_ = ntohs(a6.sin6_port);
            } else {
                ::close(four_);
                ::close(six_);
                four_ = six_ = -1;
            }
        }
        if (port_ == 0) return;
        ::listen(four_, 4);
        ::listen(six_, 0);
        // One connection fills the queue of 0; the second one's request is dropped.
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_addr = in6addr_loopback;
            to.sin6_port = htons(port_);
            ::connect(filler, reinterpret_cast<sockaddr*>(&to), sizeof to);
            fillers_.push_back(filler);
        }
        pump(200);
    }
    ~DualListeners() {
        for (int fd : fillers_) ::close(fd);
        if (four_ >= 0) ::close(four_);
        if (six_ >= 0) ::close(six_);
    }
    bool ready() const { return port_ != 0; }
    std::u16string portText() const {
        const std::string s = std::to_string(port_);
        return std::u16string(s.begin(), s.end());
    }
    int acceptFour() { return ::accept(four_, nullptr, nullptr); }

  private:
    int six_ = -1, four_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace

// RFC 8305: an address that does not answer does not hold the next one back. The IPv4
// address is tried 250 ms after the silent IPv6 one and wins; the connection keeps the
// socket's handle, and the silent attempt is given up.
TEST_F(jobNetSockets, AnAddressThatDropsConnectionsDoesNotHoldTheNextBack) {
    DualListeners listeners;
    if (!listeners.ready()) GTEST_SKIP() << "no IPv6 loopback, or no port free on both";
    notices::setAddressLookup(sixThenFour);
    std::u16string text;
    socket_ = CreateSocket(AddressFamilyInet, SocketTypeStream, text);
    const SocketHandle handle = socket_;
    AddressRecorder sink;
    SocketAddress address;
    QElapsedTimer clock;
    clock.start();
    ConnectAsync(socket_, address, u"dual.test", listeners.portText(), sink);
    pumpUntil([&] { return !sink.got.empty(); }, 5000);
    const qint64 took = clock.elapsed();
    notices::setAddressLookup(nullptr);
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].error, 0);
    EXPECT_EQ(sink.got[0].socket, handle);
    EXPECT_EQ(sink.tried, (std::vector<std::u16string>{u"::1", u"127.0.0.1"}));
    EXPECT_LT(took, 2000);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    ASSERT_EQ(::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &length), 0);
    EXPECT_EQ(peer.ss_family, AF_INET);
    const int accepted = listeners.acceptFour();
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(SendBytes(socket_, "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(::recv(accepted, &byte, 1, 0), 1);
    ::close(accepted);
    // Nothing more comes for the given-up attempt.
    pump(300);
    EXPECT_EQ(sink.got.size(), 1u);
}

// A real name of the machine, through the resolver: an IPv6 literal is an address of its
// own, looked up like a name.
TEST(jobNetResolve, LiteralsAndNamesGiveEveryAddress) {
    int error = -1;
    const auto six = notices::lookupAddresses("::1", htons(25), error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_EQ(six[0].ss_family, AF_INET6);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6&>(six[0]).sin6_port, htons(25));
    const auto none = notices::lookupAddresses("no-such-host.invalid", htons(25), error);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(error, 0);
}

// OpenSSL writes with write(): on a connection that can no longer be written, that raises
// SIGPIPE, which would end a host that keeps the default action. The TLS layer holds it
// back, and the failure is told as data.
TEST_F(jobNetSockets, TlsOnAConnectionThatCannotBeWrittenRaisesNoSignal) {
    Listener listener;
    const SocketHandle s = connectTo(listener);
    ASSERT_EQ(::shutdown(s, SHUT_WR), 0);
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    int error = 0;
    auto session = tls::createSession(s, "localhost", "", error);
    ASSERT_TRUE(session);
    int failure = 0;
    EXPECT_EQ(session->handshake(failure), tls::Want::Failed);
    EXPECT_NE(failure, 0);
    session->shutdown();
    std::signal(SIGPIPE, previous);
}
