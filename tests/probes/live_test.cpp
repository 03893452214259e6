// SPDX-License-Identifier: MIT
// The probes on this machine, each checked against an independent reading: getconf,
// uname, hostname, id, ip, findmnt/blkid and files read by another program.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "probes/cls_system.h"
#include "probes/linux/screen_source.h"

using tansaku::probes::clsSystem;

namespace {
// The standard output of a shell command, without its final line end.
std::string run(const std::string& command) {
    // A command that prints nothing and a pipe that cannot be opened both give an empty string,
    // and the exit status is not looked at, so callers take empty to mean "no answer".
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char chunk[4096];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

bool installed(const char* program) { return !run(std::string("command -v ") + program).empty(); }
}  // namespace

TEST(ProbesLive, VersionMatchesUname) {
    clsSystem system;
    std::int16_t major = 0, minor = 0;
    std::u16string platform, build;
    system.WinVer(major, minor, platform, build);
    // A release such as "6.8.0-generic" is read as 6, the dot and 8; the rest stays unread. With
    // no output at all both numbers keep their -1, which matches no real version.
    std::istringstream release(run("uname -r"));
    int unameMajor = -1, unameMinor = -1;
    char dot = 0;
    release >> unameMajor >> dot >> unameMinor;
    EXPECT_EQ(major, unameMajor);
    EXPECT_EQ(minor, unameMinor);
    const std::string pretty =
        run("/usr/bin/python3 -c \"import platform; "
            "print(platform.freedesktop_os_release()['PRETTY_NAME'])\"");
    // Only the part of build before its first NUL is compared; without a NUL, find gives npos and
    // substr keeps the whole text.
    EXPECT_EQ(utf8(build.substr(0, build.find(u'\0'))), pretty.empty() ? "Linux" : pretty);
}

TEST(ProbesLive, ProcessorsMatchGetconf) {
    clsSystem system;
    std::u16string type, level, revision, speed;
    std::int32_t count = 0, mask = 0;
    system.SystemInfo(type, level, revision, speed, count, mask);
    // Compared as text, so a getconf without output is a plain mismatch and not an exception from
    // a number conversion.
    EXPECT_EQ(std::to_string(count), run("getconf _NPROCESSORS_ONLN"));
    EXPECT_NE(mask, 0);
    if (run("uname -m") == "x86_64") {
        // A 64-bit processor is not in the type table: it goes by its own name.
        const std::string name = run("awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo");
        EXPECT_EQ(utf8(type), name);
        const std::string family = run("awk -F': ' '/^cpu family/ {print $2; exit}' /proc/cpuinfo");
        // Only the family is checked against /proc/cpuinfo; whatever follows "Model" is left open,
        // and the full text is printed on failure.
        EXPECT_TRUE(utf8(revision).starts_with("x86 Family " + family + " Model "))
            << utf8(revision);
    }
    EXPECT_TRUE(speed.empty() || speed.ends_with(u" MHz"));
}

TEST(ProbesLive, MemoryMatchesGetconf) {
    clsSystem system;
    std::uint8_t load = 0;
    std::uint64_t totalPhys, availPhys, totalPage, availPage, totalVirtual, availVirtual;
    system.MemoryInfo(load, totalPhys, availPhys, totalPage, availPage, totalVirtual, availVirtual);
    // stoull throws on empty text, so a missing getconf answer fails the test here.
    const std::uint64_t pages = std::stoull(run("getconf _PHYS_PAGES"));
    const std::uint64_t pageSize = std::stoull(run("getconf PAGESIZE"));
    EXPECT_EQ(totalPhys, pages * pageSize);
    // Free memory changes between two readings, so the available amounts are only held to their
    // bounds, while the totals must match exactly.
    EXPECT_LE(availPhys, totalPhys);
    EXPECT_LE(load, 100);
    const std::uint64_t swapKb = std::stoull(run("awk '/^SwapTotal:/ {print $2}' /proc/meminfo"));
    // The page total is the swap space alone, without physical memory. /proc/meminfo counts in
    // units of 1024 bytes: 2048 there must come back as 2097152. A machine without swap gives 0 on
    // both sides.
    EXPECT_EQ(totalPage, swapKb * 1024);
    EXPECT_LE(availPage, totalPage);
    EXPECT_LT(availVirtual, totalVirtual);
}

TEST(ProbesLive, UptimeMatchesProcUptime) {
    clsSystem system;
    const std::uint64_t ticks = system.TickCount();
    const double seconds = std::stod(run("cut -d' ' -f1 /proc/uptime"));
    // Ticks are milliseconds since boot. The tolerance of two seconds covers the time spent
    // starting the shell between the two readings.
    EXPECT_NEAR(static_cast<double>(ticks) / 1000.0, seconds, 2.0);
}

TEST(ProbesLive, NamesMatchHostnameAndId) {
    clsSystem system;
    std::string host = run("hostname");
    // The probe gives the short name: "pc.example" is cut to "pc", and a name without a dot stays
    // whole.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(utf8(system.ComputerName()), host);
    EXPECT_EQ(utf8(system.UserName()), run("id -un"));
    const char* tmpdir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string temp = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    if (!temp.ends_with('/')) temp += '/';
    // The length is measured with the final slash: a 48-character TMPDIR without one becomes 49
    // and is kept, a 49-character one becomes 50 and "/" is expected instead.
    EXPECT_EQ(utf8(system.TempDir()), temp.size() < 50 ? temp : "/");
    EXPECT_EQ(system.WinDir(), u"/usr/");
    EXPECT_EQ(system.SystemDir(), u"/usr/lib/");
}

// The expected interface is found by tagging each name 1 or 0 for a device in sysfs, sorting on
// that tag and taking the last. The sort is stable, so ip's own order decides among equals: eth0
// (1) and then docker0 (0) come out as docker0, eth0, and eth0 is chosen. Anything from "@" on is
// cut from a name first, because sysfs does not have it.
TEST(ProbesLive, AdapterMatchesIp) {
    if (!installed("ip")) GTEST_SKIP() << "ip is not installed";
    clsSystem system;
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // The last interface other than loopback whose name does not make a "PPP" description,
    // the network cards (with a device in sysfs) listed after the virtual interfaces.
    const std::string name = run(
        "ip -o link show | awk -F': ' '$2 !~ /^lo$/ && $2 !~ /^ppp/ {sub(/@.*/, \"\", $2); "
        "print $2}' | while read -r n; do if [ -e /sys/class/net/$n/device ]; then echo \"1 $n\"; "
        "else echo \"0 $n\"; fi; done | sort -s -k1,1 | tail -n 1 | cut -d' ' -f2");
    if (name.empty()) {
        EXPECT_EQ(t[0], u"アダプタ情報が存在しません！");
        return;
    }
    std::string address =
        run("ip -o -4 addr show dev " + name + " | awk '{split($4, a, \"/\"); print a[1]; exit}'");
    // An interface without an IPv4 address is still reported, with all zeros as its address.
    if (address.empty()) address = "0.0.0.0";
    EXPECT_EQ(utf8(t[2]), address);
    // tr raises the hex letters and turns colons into hyphens: 00:1a:2b becomes 00-1A-2B.
    std::string mac = run("cat /sys/class/net/" + name + "/address | tr a-f: A-F-");
    EXPECT_EQ(utf8(t[1]), mac);
    const std::string gateway =
        run("ip -4 route show default dev " + name + " | awk '{print $3; exit}'");
    EXPECT_EQ(utf8(t[4]), gateway);
    std::string host = run("hostname");
    EXPECT_EQ(utf8(t[6]), host.substr(0, host.find('.')));
}

TEST(ProbesLive, DnsServersMatchTheResolver) {
    clsSystem system;
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // When the resolver file names only the local systemd-resolved stub, the servers behind it are
    // expected instead. IPv6 servers are dropped and the others joined with "/" in file order.
    const std::string servers =
        run("/usr/bin/python3 -c \"import ipaddress,re\n"
            "def ns(p):\n"
            "  try: return [l.split()[1] for l in open(p) if re.match(r'\\s*nameserver\\s', l)]\n"
            "  except OSError: return []\n"
            "s = ns('/etc/resolv.conf')\n"
            "if s == ['127.0.0.53'] and ns('/run/systemd/resolve/resolv.conf'): s = "
            "ns('/run/systemd/resolve/resolv.conf')\n"
            "print('/'.join(a for a in s if ipaddress.ip_address(a).version == 4))\"");
    EXPECT_EQ(utf8(t[5]), servers);
}

TEST(ProbesLive, ScreenOfTheRunningGui) {
    int argc = 1;
    char name[] = "probes_live_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);  // offscreen platform in the tests
    tansaku::probes::linuxfs::UseQtGuiScreen();  // as the program's window part does
    clsSystem system;
    std::u16string resolution;
    system.ScreenInfo(resolution);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Logical size times scale is exact for whole factors only: 911 at 1.5 gives 1367 for a 1366
    // pixel wide screen. screen_test.cpp covers that case.
    const QSize size = screen->size() * screen->devicePixelRatio();
    EXPECT_EQ(utf8(resolution), std::to_string(size.width()) + "*" + std::to_string(size.height()));
}

TEST(ProbesLive, VolumeOfTheRootFileSystem) {
    if (!installed("findmnt")) GTEST_SKIP() << "findmnt is not installed";
    clsSystem system;
    if (run("findmnt -no SOURCE /").empty()) {
        // In a chroot the root folder is no mount point of its own: no such volume.
        EXPECT_EQ(system.SerialNumber(u"/"), u"0000-0000");
        EXPECT_EQ(system.VolumeLabel(u"/"), u"");
        return;
    }
    const std::string uuid = run("blkid -s UUID -o value \"$(findmnt -no SOURCE /)\"");
    const std::string type = run("findmnt -no FSTYPE /");
    const std::u16string serial = system.SerialNumber(u"/");
    // An ntfs volume, or an identifier shorter than eight characters, gets no check of its serial
    // number.
    if (uuid.size() >= 8 && type != "ntfs") {
        std::string digits;
        for (char c : uuid) {
            if (c != '-') digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The serial is the first eight hex digits in capitals: 1a2b3c4d-5e6f... becomes
        // 1A2B-3C4D.
        EXPECT_EQ(utf8(serial), digits.substr(0, 4) + "-" + digits.substr(4, 4));
    } else if (uuid.empty()) {
        EXPECT_EQ(serial, u"0000-0000");  // the device cannot be read here
    }
    const std::string label = run("blkid -s LABEL -o value \"$(findmnt -no SOURCE /)\"");
    // A volume without a label reads "NoName", unlike a missing volume, whose label is empty.
    EXPECT_EQ(utf8(system.VolumeLabel(u"/")), label.empty() ? "NoName" : label);
}

TEST(ProbesLive, DefaultPrinterMatchesTheSpooler) {
    clsSystem system;
    const auto printer = system.DefaultPrinter();
    if (installed("lpstat")) {
        const std::string line = run("lpstat -d");  // "system default destination: name"
        const auto colon = line.find(": ");
        if (colon != std::string::npos && line.starts_with("system default destination")) {
            ASSERT_TRUE(printer.name.has_value()) << utf8(printer.error);
            EXPECT_EQ(utf8(*printer.name), line.substr(colon + 2));
            return;
        }
    }
    const bool spooler = std::filesystem::exists("/run/cups/cups.sock") || installed("lpstat");
    // A failure is demanded only when there is neither a spooler nor a PRINTER choice; otherwise a
    // name and an error are both accepted.
    if (!spooler && std::getenv("PRINTER") == nullptr) {
        EXPECT_FALSE(printer.name.has_value());
        EXPECT_FALSE(printer.error.empty());
    }
}

TEST(ProbesLive, KeyboardAndMembershipFromTheirFiles) {
    clsSystem system;
    const std::string model =
        run("sed -n 's/^XKBMODEL=\"\\{0,1\\}\\([^\"]*\\)\"\\{0,1\\}/\\1/p' /etc/default/keyboard");
    // A missing file and an unset model look the same here. Models that do not start with "jp",
    // such as pc105, are not checked.
    if (model.empty()) {
        EXPECT_EQ(system.KeyboardType(), u"その他のキーボード");
    } else if (model.starts_with("jp")) {
        EXPECT_EQ(system.KeyboardType(), u"日本語(106 or 109)キーボード");
    }
    std::u16string kind, name;
    system.MicrosoftNetworkInfo(kind, name);
    // Only without all five of these paths is the answer certain. If one exists, the kind depends
    // on its content, so it just has to be non-empty.
    if (!std::filesystem::exists("/etc/samba/smb.conf") &&
        !std::filesystem::exists("/etc/sssd/sssd.conf") &&
        !std::filesystem::exists("/var/lib/sss/pubconf") &&
        !std::filesystem::exists("/etc/krb5.keytab") &&
        !std::filesystem::exists("/run/dbus/system_bus_socket")) {
        EXPECT_EQ(kind, u"不明");
        EXPECT_EQ(name, u"");
    } else {
        EXPECT_NE(kind, u"");
    }
}
