// SPDX-License-Identifier: MIT
// The Schannel session against real TLS servers on 127.0.0.1 (tls_peer.py, which runs this
// program and gives the servers' ports and the CA files in the environment). The sockets
// are non-blocking, as the socket layer's are; the tests wait with select() for what the
// session says it needs, as the socket notices would.

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mail/net/tls_session.h"

namespace hikyaku::tls {
namespace {

constexpr int kWaitMs = 20000;  // far beyond what loopback needs: only a hang reaches it
constexpr int kTimedOut = -2;

std::string peer(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

int peerPort(const char* name) {
    const std::string value = peer(name);
    return value.empty() ? 0 : std::atoi(value.c_str());
}

class Winsock : public ::testing::Environment {
  public:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};
const auto* const kWinsock = ::testing::AddGlobalTestEnvironment(new Winsock);

// A connected, non-blocking socket to a peer server, with its session.
struct Connection {
    SOCKET socket = INVALID_SOCKET;
    std::unique_ptr<Session> session;
    int createError = 0;
    int writesBlocked = 0;  // how often exchange() found the socket full

    Connection(const char* server, const std::string& serverName, const std::string& caFile) {
        const int port = peerPort(server);
        if (port == 0) return;
        socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            closesocket(socket);
            socket = INVALID_SOCKET;
            return;
        }
        u_long on = 1;
        ioctlsocket(socket, FIONBIO, &on);
        session = createSession(static_cast<int>(socket), serverName, caFile, createError);
    }
    ~Connection() {
        session.reset();
        if (socket != INVALID_SOCKET) closesocket(socket);
    }

    bool waitFor(Want want) const {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval limit{kWaitMs / 1000, 0};
        return ::select(0, want == Want::Read ? &set : nullptr,
                        want == Want::Write ? &set : nullptr, nullptr, &limit) == 1;
    }

    // 0 when the handshake is done, its TlsError, or kTimedOut.
    int handshake() {
        for (;;) {
            int error = 0;
            const Want want = session->handshake(error);
            if (want == Want::Nothing) return 0;
            if (want == Want::Failed) return error;
            if (!waitFor(want)) return kTimedOut;
        }
    }

    // What read gives once the socket allows: bytes, 0 at the end, −1 with `error`.
    int readSome(char* buffer, int size, int& error) {
        for (;;) {
            Want want = Want::Nothing;
            const int n = session->read(buffer, size, want, error);
            if (n >= 0 || want == Want::Failed) return n;
            // No notice would come for bytes the session already holds.
            if (session->pending()) continue;
            if (!waitFor(want)) {
                error = kTimedOut;
                return -1;
            }
        }
    }

    // Writes `data` and reads at the same time (an echo server stops reading when its
    // replies are not taken); returns what came back once as many bytes as were sent.
    std::string exchange(const std::string& data, int readSize) {
        std::string back;
        std::size_t written = 0;
        std::vector<char> buffer(static_cast<std::size_t>(readSize));
        while (back.size() < data.size()) {
            bool progress = false;
            Want writeWant = Want::Nothing;
            if (written < data.size()) {
                int error = 0;
                const int n =
                    session->write(data.data() + written, static_cast<int>(data.size() - written),
                                   writeWant, error);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    progress = true;
                } else if (writeWant == Want::Write) {
                    ++writesBlocked;
                } else if (writeWant == Want::Failed) {
                    ADD_FAILURE() << "write failed with " << error;
                    return back;
                }
            }
            for (;;) {
                Want want = Want::Nothing;
                int error = 0;
                const int n = session->read(buffer.data(), readSize, want, error);
                if (n > 0) {
                    back.append(buffer.data(), static_cast<std::size_t>(n));
                    progress = true;
                    continue;
                }
                if (n == 0 || want == Want::Failed) {
                    ADD_FAILURE() << "read ended with " << n << ", error " << error;
                    return back;
                }
                break;
            }
            if (progress || session->pending()) continue;
            fd_set readable, writable;
            FD_ZERO(&readable);
            FD_ZERO(&writable);
            FD_SET(socket, &readable);
            if (written < data.size()) FD_SET(socket, &writable);
            timeval limit{kWaitMs / 1000, 0};
            if (::select(0, &readable, &writable, nullptr, &limit) < 1) {
                ADD_FAILURE() << "no progress after " << written << " bytes written, "
                              << back.size() << " read";
                return back;
            }
        }
        return back;
    }

    u_short localPort() const {
        sockaddr_in local{};
        int size = sizeof local;
        getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
        return ntohs(local.sin_port);
    }
};

// How the echo server saw the connection from this client port end.
std::string endingSeen(u_short port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(peerPort("TLS_PEER_ASK")));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = std::to_string(port) + "\n";
        ::send(s, line.data(), static_cast<int>(line.size()), 0);
        char buffer[64];
        int n;
        while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
    }
    closesocket(s);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

class PeerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(peerPort("TLS_PEER_ECHO"), 0) << "run through tls_peer.py"; }
};

TEST_F(PeerTest, TrustsTheChainOfTheCaFileForAHostNameOrAnAddressAndEchoesBothWays) {
    // The certificate names localhost, 127.0.0.1 and ::1; the server sends its
    // intermediate, the CA file holds only the root.
    for (const char* name : {"localhost", "LocalHost", "127.0.0.1", "::1"}) {
        SCOPED_TRACE(name);
        Connection c("TLS_PEER_ECHO", name, peer("TLS_PEER_CA"));
        ASSERT_TRUE(c.session) << c.createError;
        ASSERT_EQ(c.handshake(), 0);
        const std::string line = "EHLO tansaku.example\r\n\x1b$B$3$s$K$A$O\x1b(B\r\n";
        EXPECT_EQ(c.exchange(line, 4096), line);
        EXPECT_EQ(c.exchange("QUIT\r\n", 4096), "QUIT\r\n");
        const u_short port = c.localPort();
        c.session->shutdown();
        EXPECT_EQ(endingSeen(port), "clean");  // the closing alert reached the server
        Want want = Want::Nothing;
        int error = 0;
        EXPECT_EQ(c.session->write("NOOP\r\n", 6, want, error), -1);
        EXPECT_EQ(want, Want::Failed);
        EXPECT_EQ(error, 10058);
    }
}

TEST_F(PeerTest, CaFileWithAJapaneseName) {
    // The file name arrives as UTF-8 and is opened by its UTF-16 name.
    Connection c("TLS_PEER_ECHO", "localhost", peer("TLS_PEER_DIR") + "\\認証局.pem");
    ASSERT_TRUE(c.session) << c.createError;
    ASSERT_EQ(c.handshake(), 0);
    EXPECT_EQ(c.exchange("NOOP\r\n", 4096), "NOOP\r\n");
}

TEST_F(PeerTest, NameThatTheCertificateDoesNotShowIsAMismatch) {
    for (const char* name : {"mail.example.org", "localhost.example", "127.0.0.2", "::2"}) {
        SCOPED_TRACE(name);
        Connection c("TLS_PEER_ECHO", name, peer("TLS_PEER_CA"));
        ASSERT_TRUE(c.session) << c.createError;
        EXPECT_EQ(c.handshake(), TlsNameMismatch);
    }
}

TEST_F(PeerTest, ChainThatReachesNoTrustedRootIsNotTrusted) {
    struct Case {
        const char* server;
        const char* name;
        std::string caFile;
        int error;
    };
    // The test root is in no Windows store; an unrelated root in the CA file does not help;
    // a wrong name on top of an untrusted chain is still first an untrusted chain. A
    // self-signed certificate, and one outside its dates, are named for what they are.
    const std::string ca = peer("TLS_PEER_CA");
    for (const Case& test :
         {Case{"TLS_PEER_ECHO", "localhost", "", TlsCertificateNotTrusted},
          Case{"TLS_PEER_ECHO", "localhost", peer("TLS_PEER_OTHER_CA"), TlsCertificateNotTrusted},
          Case{"TLS_PEER_ECHO", "127.0.0.1", "", TlsCertificateNotTrusted},
          Case{"TLS_PEER_ECHO", "mail.example.org", "", TlsCertificateNotTrusted},
          Case{"TLS_PEER_SELF", "localhost", "", TlsCertificateSelfSigned},
          Case{"TLS_PEER_SELF", "localhost", ca, TlsCertificateSelfSigned},
          Case{"TLS_PEER_EXPIRED", "localhost", ca, TlsCertificateExpired},
          Case{"TLS_PEER_FUTURE", "localhost", ca, TlsCertificateNotYetValid}}) {
        SCOPED_TRACE(std::string(test.server) + " " + test.name + " " + test.caFile);
        Connection c(test.server, test.name, test.caFile);
        ASSERT_TRUE(c.session) << c.createError;
        EXPECT_EQ(c.handshake(), test.error);
    }
}

TEST_F(PeerTest, TheCommonNameNamesNoHost) {
    // Its common name is "localhost", its only alternative name 127.0.0.1.
    Connection named("TLS_PEER_CN_ONLY", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(named.session) << named.createError;
    EXPECT_EQ(named.handshake(), TlsNameMismatch);
    Connection address("TLS_PEER_CN_ONLY", "127.0.0.1", peer("TLS_PEER_CA"));
    ASSERT_TRUE(address.session) << address.createError;
    EXPECT_EQ(address.handshake(), 0);
}

TEST_F(PeerTest, SelfSignedCertificateInTheCaFileIsTrusted) {
    for (const char* name : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(name);
        Connection c("TLS_PEER_SELF", name, peer("TLS_PEER_SELF_CERT"));
        ASSERT_TRUE(c.session) << c.createError;
        ASSERT_EQ(c.handshake(), 0);
        EXPECT_EQ(c.exchange("NOOP\r\n", 4096), "NOOP\r\n");
    }
    Connection c("TLS_PEER_SELF", "::1", peer("TLS_PEER_SELF_CERT"));
    ASSERT_TRUE(c.session) << c.createError;
    EXPECT_EQ(c.handshake(), TlsNameMismatch);  // this certificate names no IPv6 address
}

TEST_F(PeerTest, CaFileThatCannotBeUsedFailsTheSetUp) {
    const std::string folder = peer("TLS_PEER_DIR");
    for (const std::string& file : {folder + "\\missing.pem", folder, peer("TLS_PEER_EMPTY_CA"),
                                    peer("TLS_PEER_BROKEN_CA")}) {
        SCOPED_TRACE(file);
        Connection c("TLS_PEER_ECHO", "localhost", file);
        EXPECT_FALSE(c.session);
        EXPECT_EQ(c.createError, TlsSetupFailed);
    }
}

TEST_F(PeerTest, SeveralMegabytesInRecordsThatArriveSplitAndJoined) {
    Connection c("TLS_PEER_ECHO", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(c.session) << c.createError;
    const int sendBuffer = 16 * 1024;  // with the server's small one: the socket fills up
    setsockopt(c.socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
               sizeof sendBuffer);
    ASSERT_EQ(c.handshake(), 0);
    std::mt19937 random(12);
    std::string data(6 * 1024 * 1024 + 333, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    // The socket layer reads 4096 bytes at a time: records are larger, so decrypted bytes
    // wait in the session between reads.
    const std::string back = c.exchange(data, 4096);
    ASSERT_EQ(back.size(), data.size());
    EXPECT_TRUE(back == data) << "the echo differs from what was sent";
    // The socket was full at times: records then went out in parts and the same bytes
    // were offered again.
    EXPECT_GT(c.writesBlocked, 0);
    c.session->shutdown();
}

TEST_F(PeerTest, LinesThatCameTogetherAreReadOneByOneThenTheClosingAlertEndsTheStream) {
    Connection c("TLS_PEER_GREET", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(c.session) << c.createError;
    ASSERT_EQ(c.handshake(), 0);
    char buffer[4096];
    int error = 0;
    ASSERT_EQ(c.readSome(buffer, 5, error), 5) << error;
    EXPECT_EQ(std::string(buffer, 5), "220 f");
    EXPECT_TRUE(c.session->pending());  // the rest of the record
    std::string got;
    const std::string expected = "220 first line\r\n250 second line\r\n";
    got.assign(buffer, 5);
    while (got.size() < 16) {
        const int n = c.readSome(buffer, static_cast<int>(16 - got.size()), error);
        ASSERT_GT(n, 0) << error;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // The second record and the alert came in the same burst: only the session knows them.
    EXPECT_TRUE(c.session->pending());
    while (got.size() < expected.size()) {
        const int n = c.readSome(buffer, sizeof buffer, error);
        ASSERT_GT(n, 0) << error;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(c.readSome(buffer, sizeof buffer, error), 0);
    EXPECT_EQ(c.readSome(buffer, sizeof buffer, error), 0);  // and stays ended
    Want want = Want::Nothing;
    EXPECT_EQ(c.session->write("QUIT\r\n", 6, want, error), -1);
    EXPECT_EQ(want, Want::Failed);
    EXPECT_EQ(error, 10058);
    c.session->shutdown();
}

TEST_F(PeerTest, ServerThatDropsTheConnectionWithoutTheAlertEndsTheStreamAllTheSame) {
    Connection c("TLS_PEER_DROP", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(c.session) << c.createError;
    ASSERT_EQ(c.handshake(), 0);
    std::string got;
    char buffer[4096];
    int error = 0;
    int n;
    while ((n = c.readSome(buffer, sizeof buffer, error)) > 0)
        got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0) << error;
    EXPECT_EQ(got, "220 first line\r\n250 second line\r\n");
}

TEST_F(PeerTest, ServerThatClosesDuringTheHandshake) {
    Connection c("TLS_PEER_HANGUP", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(c.session) << c.createError;
    EXPECT_EQ(c.handshake(), TlsClosedInHandshake);
}

TEST_F(PeerTest, ServerThatSpeaksOnlyTls10) {
    ASSERT_NE(peerPort("TLS_PEER_TLS10"), 0) << "the peer could not serve TLS 1.0";
    Connection c("TLS_PEER_TLS10", "localhost", peer("TLS_PEER_CA"));
    ASSERT_TRUE(c.session) << c.createError;
    EXPECT_EQ(c.handshake(), TlsHandshakeFailed);
}

}  // namespace
}  // namespace hikyaku::tls
