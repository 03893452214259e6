// SPDX-License-Identifier: MIT
// The default printer: the user's local choice, else a print server on loopback
// (ipp_peer.py, or a silent socket) that the real client library asks for its default.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "peer_process.h"
#include "probes/cls_system.h"
#include "probes/linux/linux_platform.h"

namespace {
// The print server, running for the life of the object.
class PrintServer {
  public:
    explicit PrintServer(std::vector<std::string> arguments)
        : peer_([&] {
              arguments.insert(arguments.begin(),
                               {"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/ipp_peer.py"});
              return arguments;
          }()) {}
    int port() const { return std::atoi(peer_.firstLine().c_str()); }

  private:
    PeerProcess peer_;
};

// Points the client library at the server (cupsSetServer, so that no server an earlier
// case used stays cached) and at a home without printer options.
void useServer(const std::string& server, const FixtureTree& home) {
    cupsSetServer(server.c_str());
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
}

void useServer(const PrintServer& server, const FixtureTree& home) {
    useServer("127.0.0.1:" + std::to_string(server.port()), home);
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

tansaku::probes::clsSystem probesOn(const FixtureTree& tree) {
    return tansaku::probes::clsSystem(
        std::make_unique<tansaku::probes::linuxfs::LinuxPlatform>(tree.roots()));
}

// A listening socket on loopback that never accepts: the kernel completes the
// connection, and nothing ever answers. With full = true, its backlog is filled first,
// so that a further connection is never completed at all.
class SilentServer {
  public:
    explicit SilentServer(bool full) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, full ? 0 : 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; full && i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
    }
    ~SilentServer() {
        for (int f : fillers_) ::close(f);
        ::close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};
}  // namespace

TEST(ProbesLinuxPrinter, TheServersDefaultDestination) {
    PrintServer server({"--default", "office-laser", "office-laser", "draft"});
    ASSERT_GT(server.port(), 0);
    // By address, and by a host name (looked up by the probe itself, with a time limit).
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        FixtureTree home;
        useServer(std::string(host) + ":" + std::to_string(server.port()), home);
        auto system = probesOn(home);
        const auto printer = system.DefaultPrinter();
        ASSERT_TRUE(printer.name.has_value()) << utf8(printer.error);
        EXPECT_EQ(*printer.name, u"office-laser");
    }
}

// The user's local choice comes first and needs no server at all.
TEST(ProbesLinuxPrinter, TheLocalChoiceComesFirst) {
    const struct {
        const char* name;
        const char* lpdest;
        const char* printer;
        const char* userOptions;
        const char* systemOptions;
        const char16_t* expected;
    } cases[] = {
        {"user's lpoptions with an instance", nullptr, nullptr, "Default draft/economy\n",
         "Default office-laser\n", u"draft/economy"},
        {"user's lpoptions after other lines", nullptr, nullptr,
         "Dest office-laser sides=two-sided-long-edge\nDefault draft media=A4\n", nullptr,
         u"draft"},
        {"system lpoptions", nullptr, nullptr, nullptr, "Default office-laser\n", u"office-laser"},
        {"PRINTER before lpoptions", nullptr, "label-printer", "Default draft\n", nullptr,
         u"label-printer"},
        {"LPDEST before PRINTER", "plotter", "label-printer", nullptr, nullptr, u"plotter"},
        {"PRINTER=lp is no choice", nullptr, "lp", "Default draft\n", nullptr, u"draft"},
    };
    // No print service here: any answer must come from the local choice.
    int port = 0;
    {
        PrintServer gone({"office-laser"});
        port = gone.port();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree home;
        useServer("127.0.0.1:" + std::to_string(port), home);
        if (c.lpdest != nullptr) ::setenv("LPDEST", c.lpdest, 1);
        if (c.printer != nullptr) ::setenv("PRINTER", c.printer, 1);
        if (c.userOptions != nullptr) home.write(".cups/lpoptions", c.userOptions);
        if (c.systemOptions != nullptr) home.write("etc/cups/lpoptions", c.systemOptions);
        auto system = probesOn(home);
        const auto printer = system.DefaultPrinter();
        ASSERT_TRUE(printer.name.has_value()) << utf8(printer.error);
        EXPECT_EQ(*printer.name, c.expected);
    }
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
}

TEST(ProbesLinuxPrinter, NoDefaultIsAnErrorForTheCaller) {
    PrintServer server({"office-laser"});
    ASSERT_GT(server.port(), 0);
    FixtureTree home;
    useServer(server, home);
    auto system = probesOn(home);
    const auto printer = system.DefaultPrinter();
    EXPECT_FALSE(printer.name.has_value());
    EXPECT_EQ(printer.error, u"既定のプリンタが設定されていません。");
}

TEST(ProbesLinuxPrinter, NoServerIsAnErrorForTheCaller) {
    // A port on loopback where nothing listens.
    int port = 0;
    {
        PrintServer gone({"office-laser"});
        port = gone.port();
    }
    ASSERT_GT(port, 0);
    FixtureTree home;
    useServer("127.0.0.1:" + std::to_string(port), home);
    auto system = probesOn(home);
    const auto printer = system.DefaultPrinter();
    EXPECT_FALSE(printer.name.has_value());
    EXPECT_EQ(printer.error, u"印刷サービスに接続できません。");
}

// A server that accepts and never answers, or whose connection is never completed, costs
// the window at most 3 seconds, and is reported as the print service's failure.
TEST(ProbesLinuxPrinter, ASilentServerIsTheServicesFailureWithinThreeSeconds) {
    const struct {
        const char* name;
        bool full;
        const char16_t* error;
    } cases[] = {
        {"accepts and never answers", false, u"印刷サービスが応答しません。"},
        {"never completes the connection", true, u"印刷サービスに接続できません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer server(c.full);
        FixtureTree home;
        useServer("127.0.0.1:" + std::to_string(server.port()), home);
        auto system = probesOn(home);
        const auto start = std::chrono::steady_clock::now();
        const auto printer = system.DefaultPrinter();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_FALSE(printer.name.has_value());
        EXPECT_EQ(printer.error, c.error) << utf8(printer.error);
    }
}
