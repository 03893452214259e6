// SPDX-License-Identifier: MIT
// The probes' D-Bus sources against a fake NetworkManager and realmd
// (fake_network_manager.py) on a private session bus of their own (dbus-run-session).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "peer_process.h"
#include "probes/cls_system.h"
#include "probes/linux/linux_platform.h"
#include "probes/linux/network_manager_source.h"
#include "tests/support/qt_app_environment.h"

using namespace tansaku::probes;
using namespace tansaku::probes::linuxfs;

namespace {
// A private bus with the fake services on it, for the life of the object.
class FakeServices {
  public:
    // Callers pass only the fake script's own arguments. The lambda puts the launch command in
    // front of them before peer_ is built, so {"eth1=-"} runs as dbus-run-session -- python3
    // fake_network_manager.py eth1=-.
    explicit FakeServices(std::vector<std::string> arguments)
        : peer_([&] {
              // The "--" ends dbus-run-session's own options. The caller's arguments stay last,
              // after the script path, so "--silent" reaches the script and not Python.
              arguments.insert(arguments.begin(),
                               {"/usr/bin/dbus-run-session", "--", "/usr/bin/python3",
                                std::string(TEST_SOURCE_DIR) + "/fake_network_manager.py"});
              return arguments;
          }()) {}
    // The first line the child prints, which the tests use as the bus address in
    // LinuxRoots::systemBus.
    const std::string& address() const { return peer_.firstLine(); }

  private:
    PeerProcess peer_;
};

// Qt allows one QCoreApplication per process, and the tests here may share a process or run alone.
// So each test that asks the bus calls this first, and only the first call creates the
// application.
void needApplication() {
    if (QCoreApplication::instance() == nullptr) testsupport::ProcessApp<QCoreApplication>();
}

const std::vector<InterfaceAddress> kAddresses = {
    {"eth0", "192.168.0.10", "255.255.255.0"},
    {"wlan0", "192.168.1.31", "255.255.255.0"},
};

// The thirteen strings NetworkInfo fills, in the order of its parameters. The tests read 0
// (adapter), 8 (DHCP server), 9 and 10 (WINS servers), 11 (lease obtained) and 12 (lease expires).
struct Network {
    std::u16string t[13];
};

// Builds a new platform and clsSystem for each call, so two calls on one tree differ only in the
// bus they ask.
Network networkInfo(const FixtureTree& tree, const std::string& bus) {
    LinuxRoots roots = tree.roots();
    roots.systemBus = bus;
    auto platform = std::make_unique<LinuxPlatform>(roots);
    // Has to come before the move below, which leaves this pointer empty.
    platform->useAddresses(kAddresses);
    clsSystem system(std::move(platform));
    Network n;
    auto& t = n.t;
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    return n;
}
}  // namespace

// Checks the parsing alone, from a plain map of option strings, so it needs neither a bus nor an
// application.
TEST(ProbesNetworkManager, LeaseFromTheOptions) {
    const struct {
        const char* name;
        std::map<std::string, std::string> options;
        const char* server;
        const char* wins1;
        const char* wins2;
        bool timesKnown;
        // Seconds since 1970. The obtained time is the expiry less the lease time: 1704070800 -
        // 3600 = 1704067200. In the junk row the lease time, 2^64 - 1, is cut to the largest
        // int64, and 100 less that still fits in an int64.
        std::int64_t obtained, expires;
    } cases[] = {
        {"internal client",
         {{"ip_address", "192.168.1.31"},
          {"dhcp_server_identifier", "192.168.1.254"},
          {"dhcp_lease_time", "3600"},
          {"expiry", "1704070800"},
          {"netbios_name_servers", "192.168.1.5 192.168.1.6"}},
         "192.168.1.254",
         "192.168.1.5",
         "192.168.1.6",
         true,
         1704067200,
         1704070800},
        {"one WINS server, no expiry",
         {{"dhcp_server_identifier", "10.0.0.1"},
          {"dhcp_lease_time", "3600"},
          {"netbios_name_servers", "10.0.0.9"}},
         "10.0.0.1",
         "10.0.0.9",
         "",
         false,
         0,
         0},
        {"junk times saturate",
         {{"dhcp_lease_time", "18446744073709551615"}, {"expiry", "100"}},
         "",
         "",
         "",
         true,
         100 - std::numeric_limits<std::int64_t>::max(),
         100},
        {"unreadable expiry",
         {{"dhcp_lease_time", "60"}, {"expiry", "soon"}},
         "",
         "",
         "",
         false,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LeaseFacts lease = leaseFromNetworkManagerOptions(c.options);
        EXPECT_EQ(lease.server, c.server);
        EXPECT_EQ(lease.primaryWins, c.wins1);
        EXPECT_EQ(lease.secondaryWins, c.wins2);
        EXPECT_EQ(lease.timesKnown, c.timesKnown);
        // Without a readable expiry the times are unknown even when the lease time is given, so
        // the zeros in those rows are only placeholders and are not compared.
        if (c.timesKnown) {
            EXPECT_EQ(lease.obtained, c.obtained);
            EXPECT_EQ(lease.expires, c.expires);
        }
    }
}

// NetworkManager's lease comes before the lease files; a device it does not manage, or
// one without DHCP, still has its file.
TEST(ProbesNetworkManager, AskedBeforeTheLeaseFiles) {
    needApplication();
    FakeServices services(
        {"wlan0=ip_address:192.168.1.31,dhcp_server_identifier:192.168.1.254,"
         "dhcp_lease_time:7200,expiry:1704070800,"
         "netbios_name_servers:192.168.1.7 192.168.1.8",
         "eth1=-"});
    // Without an address there is no bus to ask, and the checks below would say nothing about
    // NetworkManager.
    ASSERT_FALSE(services.address().empty());
    FixtureTree tree("machine");
    const Network n = networkInfo(tree, services.address());
    EXPECT_EQ(n.t[0], u"Wireless adapter wlan0 (iwlwifi)");
    EXPECT_EQ(n.t[8], u"192.168.1.254");
    EXPECT_EQ(n.t[9], u"192.168.1.7");
    EXPECT_EQ(n.t[10], u"192.168.1.8");
    EXPECT_EQ(n.t[11], u"2023/12/31 23:00:00");  // the expiry less the lease time
    // 1704070800 read as UTC; two hours (7200 seconds) earlier is the time obtained above.
    EXPECT_EQ(n.t[12], u"2024/01/01 01:00:00");

    // A lease NetworkManager holds for another address is left over, as a file's would be.
    FakeServices moved(
        {"wlan0=ip_address:192.168.1.77,dhcp_server_identifier:192.168.1.254,"
         "dhcp_lease_time:7200,expiry:1704070800"});
    const Network stale = networkInfo(tree, moved.address());
    EXPECT_EQ(stale.t[8], u"");
}

TEST(ProbesNetworkManager, ADeviceItDoesNotKnowKeepsItsFile) {
    needApplication();
    // The fake is told of eth1 only, so the bus has no lease to give for wlan0.
    FakeServices services({"eth1=-"});
    ASSERT_FALSE(services.address().empty());
    FixtureTree tree("machine");
    const Network n = networkInfo(tree, services.address());
    EXPECT_EQ(n.t[8], u"192.168.1.1");  // the dhclient file's server
    EXPECT_EQ(n.t[12], u"2024/01/11 20:41:55");
}

// A NetworkManager that accepts every call and never answers costs about a second, and
// the files still count.
TEST(ProbesNetworkManager, ASilentNetworkManagerIsNotWaitedFor) {
    needApplication();
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "silent" : "not on the bus");
        FakeServices services(running ? std::vector<std::string>{"--silent", "wlan0=expiry:1"}
                                      : std::vector<std::string>{"--no-network-manager"});
        ASSERT_FALSE(services.address().empty());
        FixtureTree tree("machine");
        // Started after the services are up, so launching the bus and Python is not counted. The
        // limit of 2000 ms leaves room above the wait of about a second.
        const auto start = std::chrono::steady_clock::now();
        const Network n = networkInfo(tree, services.address());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(n.t[8], u"192.168.1.1");
        EXPECT_EQ(n.t[12], u"2024/01/11 20:41:55");
    }
}

// realmd, while it runs, names the realm it has joined; smb.conf of the same realm gives
// the short name. A realm realmd only knows of (not configured) is no membership.
TEST(ProbesRealmd, TheJoinedRealm) {
    needApplication();
    // The first row's smb.conf has no realm line, so the full realm name is shown. In the second
    // its realm equals the joined one, so its workgroup EXAMPLE is shown instead. With realmd
    // absent or silent, the workgroup from smb.conf is the answer.
    const struct {
        const char* name;
        const char* smb;
        std::vector<std::string> services;
        const char16_t* kind;
        const char16_t* text;
    } cases[] = {
        {"joined",
         "[global]\nworkgroup = WORKGROUP\n",
         {"--no-network-manager", "--realm", "EXAMPLE.JP"},
         u"ドメイン",
         u"EXAMPLE.JP"},
        {"joined, short name from smb.conf",
         "[global]\nworkgroup = EXAMPLE\nrealm = EXAMPLE.JP\n",
         {"--no-network-manager", "--realm", "EXAMPLE.JP"},
         u"ドメイン",
         u"EXAMPLE"},
        {"realmd not running",
         "[global]\nworkgroup = WORKGROUP\n",
         {"--no-network-manager"},
         u"ワークグループ",
         u"WORKGROUP"},
        {"realmd silent",
         "[global]\nworkgroup = WORKGROUP\n",
         {"--no-network-manager", "--silent", "--realm", "EXAMPLE.JP"},
         u"ワークグループ",
         u"WORKGROUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own bus and its own tree, so no realm or smb.conf carries over to the
        // next.
        FakeServices services(c.services);
        ASSERT_FALSE(services.address().empty());
        FixtureTree tree;
        tree.write("etc/samba/smb.conf", c.smb);
        LinuxRoots roots = tree.roots();
        roots.systemBus = services.address();
        clsSystem system(std::make_unique<LinuxPlatform>(roots));
        std::u16string kind, name;
        const auto start = std::chrono::steady_clock::now();
        system.MicrosoftNetworkInfo(kind, name);
        // Matters most for the silent row: a realmd that never answers must not hold up the
        // fallback to smb.conf.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.text);
    }
}
