// The default printer from a print server on loopback (ipp_peer.py): the real client
// library asks it for the default destination.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "probes/cls_system.h"

extern char** environ;

namespace {
// The print server, running for the life of the object.
class PrintServer {
  public:
    explicit PrintServer(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/ipp_peer.py"});
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~PrintServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = 0;
    int port_ = 0;
};

// Points the client library at the server and at a home without printer options.
void useServer(const PrintServer& server, const FixtureTree& home) {
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}
}  // namespace

TEST(ProbesLinuxPrinter, TheServersDefaultDestination) {
    PrintServer server({"--default", "office-laser", "office-laser", "draft"});
    ASSERT_GT(server.port(), 0);
    FixtureTree home;
    useServer(server, home);
    tansaku::probes::clsSystem system;
    const auto printer = system.DefaultPrinter();
    ASSERT_TRUE(printer.name.has_value()) << utf8(printer.error);
    EXPECT_EQ(*printer.name, u"office-laser");
}

TEST(ProbesLinuxPrinter, TheUsersDefaultWithItsInstance) {
    PrintServer server({"--default", "office-laser", "office-laser", "draft"});
    ASSERT_GT(server.port(), 0);
    FixtureTree home;
    home.write(".cups/lpoptions", "Default draft/economy\n");
    useServer(server, home);
    tansaku::probes::clsSystem system;
    const auto printer = system.DefaultPrinter();
    ASSERT_TRUE(printer.name.has_value()) << utf8(printer.error);
    EXPECT_EQ(*printer.name, u"draft/economy");
}

TEST(ProbesLinuxPrinter, NoDefaultIsAnErrorForTheCaller) {
    PrintServer server({"office-laser"});
    ASSERT_GT(server.port(), 0);
    FixtureTree home;
    useServer(server, home);
    tansaku::probes::clsSystem system;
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
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("PRINTER");
    tansaku::probes::clsSystem system;
    const auto printer = system.DefaultPrinter();
    EXPECT_FALSE(printer.name.has_value());
    EXPECT_FALSE(printer.error.empty());
}
