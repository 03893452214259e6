// SPDX-License-Identifier: MIT
// The Linux sources against small machine trees (tests/probes/fixtures), copied into a
// temporary folder so that a test can change them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

#include "fixture_tree.h"
#include "probes/cls_system.h"
#include "probes/linux/adapter_source.h"
#include "probes/linux/keyboard_source.h"
#include "probes/linux/lease_files.h"
#include "probes/linux/linux_platform.h"
#include "probes/linux/membership_source.h"
#include "probes/linux/memory_source.h"
#include "probes/linux/names_source.h"
#include "probes/linux/os_version_source.h"
#include "probes/linux/processor_source.h"
#include "probes/linux/resolver_source.h"
#include "probes/linux/screen_source.h"
#include "probes/linux/uptime_source.h"
#include "probes/linux/volume_source.h"

using namespace tansaku::probes;
using namespace tansaku::probes::linuxfs;
namespace win = tansaku::win;

namespace {
// Changes a machine tree step by step and checks, after each step, which source a probe falls back
// to and what it reports. Subjects are tested at one or both of two levels: the readers are called
// with tree.roots() and return plain facts, and a clsSystem from probesOn turns such facts into
// the texts the program shows. The probes read their files at the call, so one clsSystem serves
// several states of a tree. Where the environment or a real mount is involved, a test puts the old
// values back or works in a child process.
std::string csd(const win::OSVERSIONINFOA& r) { return std::string(r.szCSDVersion.data()); }

// Interface addresses are handed in, since they come from a system call and have no file in the
// tree; leaving them out means interfaces without addresses. The tree must outlive the result,
// because its destructor deletes the folder the probes read.
clsSystem probesOn(const FixtureTree& tree, std::vector<InterfaceAddress> addresses = {}) {
    auto platform = std::make_unique<LinuxPlatform>(tree.roots());
    platform->useAddresses(std::move(addresses));
    return clsSystem(std::move(platform));
}

// The readers match these to the tree's interfaces by name. The order matters: index 1 is wlan0's
// first address, which one test changes to make a lease stale.
const std::vector<InterfaceAddress> kMachineAddresses = {
    {"eth0", "192.168.0.10", "255.255.255.0"},
    {"wlan0", "192.168.1.31", "255.255.255.0"},
    {"wlan0", "192.168.1.99", "255.255.255.0"},  // a second address: the first counts
    {"ppp0", "10.64.0.1", "255.255.255.255"},
};
}  // namespace

TEST(ProbesLinuxVersion, KernelReleaseAndOsRelease) {
    // Up to three leading numbers count and the rest of the release is ignored: "6.18.44-fc-v3296"
    // gives 6, 18 and 44. A missing third number is 0, and text with no number at the start makes
    // the read fail.
    const struct {
        const char* release;
        int result;
        std::uint32_t major, minor, build;
    } cases[] = {
        {"6.1.0-13-amd64", 1, 6, 1, 0},
        {"6.18.44-fc-v3296", 1, 6, 18, 44},
        {"5.10.197-1", 1, 5, 10, 197},
        {"4.19", 1, 4, 19, 0},
        {"abc", 0, 0, 0, 0},
    };
    FixtureTree tree("machine");
    for (const auto& c : cases) {
        tree.write("proc/sys/kernel/osrelease", std::string(c.release) + "\n");
        win::OSVERSIONINFOA r;
        EXPECT_EQ(readVersionRecord(tree.roots(), r), c.result) << c.release;
        // For a failed read the result is all that is checked; the zeros in the table are no
        // expected values then.
        if (c.result == 0) continue;
        EXPECT_EQ(r.dwPlatformId, win::VER_PLATFORM_LINUX);
        EXPECT_EQ(std::string(r.szPlatformName.data()), "Linux");
        EXPECT_EQ(r.dwMajorVersion, c.major) << c.release;
        EXPECT_EQ(r.dwMinorVersion, c.minor) << c.release;
        EXPECT_EQ(r.dwBuildNumber, c.build) << c.release;
        EXPECT_EQ(csd(r), "Debian GNU/Linux 12 (bookworm)");
    }

    // The system's name is looked for in etc/os-release, then in usr/lib/os-release, and is plain
    // "Linux" when both are gone. The kernel release is written again because the loop left "abc"
    // behind, with which the read would fail.
    tree.remove("etc/os-release");
    tree.write("proc/sys/kernel/osrelease", "6.1.0\n");
    win::OSVERSIONINFOA r;
    ASSERT_EQ(readVersionRecord(tree.roots(), r), 1);
    EXPECT_EQ(csd(r), "Fallback Linux");
    tree.remove("usr/lib/os-release");
    ASSERT_EQ(readVersionRecord(tree.roots(), r), 1);
    EXPECT_EQ(csd(r), "Linux");
    // Without /proc the kernel's own answer (uname) gives the release.
    tree.remove("proc");
    ASSERT_EQ(readVersionRecord(tree.roots(), r), 1);
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    std::uint32_t unameMajor = 0, unameMinor = 0;
    // The expected numbers come from the same call on the machine the test runs on, so they are
    // read here rather than written down. The third number is left out of the comparison.
    std::sscanf(u.release, "%u.%u", &unameMajor, &unameMinor);
    EXPECT_EQ(r.dwMajorVersion, unameMajor);
    EXPECT_EQ(r.dwMinorVersion, unameMinor);
    EXPECT_EQ(std::string(r.szPlatformName.data()), u.sysname);
}

TEST(ProbesLinuxVersion, VersionLabelThroughClsSystem) {
    FixtureTree tree("machine");
    clsSystem system = probesOn(tree);
    std::int16_t major = 0, minor = 0;
    std::u16string platform, build;
    system.WinVer(major, minor, platform, build);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(platform, u"Linux");
    // The text comes in a fixed field of 128 characters, so what follows the first NUL is cut off
    // before comparing, and the full size is checked next.
    EXPECT_EQ(build.substr(0, build.find(u'\0')), u"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(build.size(), 128u);

    // Kernels whose numbers are those of Windows versions are still no Windows.
    for (const char* release : {"3.10.0-1160.el7", "4.0.9", "4.19.0-26-amd64", "4.90.1",
                                "5.10.0-28-amd64", "5.0.1", "6.1.0-13-amd64", "6.8.12"}) {
        SCOPED_TRACE(release);
        tree.write("proc/sys/kernel/osrelease", std::string(release) + "\n");
        // Cleared so that a call which leaves platform alone cannot pass on the last round's text.
        platform.clear();
        system.WinVer(major, minor, platform, build);
        EXPECT_EQ(platform, u"Linux");
        system.WinVer_Original(major, minor, platform, build);
        EXPECT_EQ(platform, u"Linux");
        // 4.0 is also Windows 95 and NT 4.0, 4.90 is Me and 5.0 is 2000, so these answers have to
        // rest on the platform and not on the version numbers alone.
        EXPECT_FALSE(system.IsWin95());
        EXPECT_FALSE(system.IsWin98());
        EXPECT_FALSE(system.IsWinME());
        EXPECT_FALSE(system.IsWinNT4());
        EXPECT_FALSE(system.IsWin2000());
    }
}

TEST(ProbesLinuxProcessor, SystemInfoRecord) {
    FixtureTree tree("machine");
    win::SYSTEM_INFO r;
    readSystemInfo(tree.roots(), r);
    EXPECT_EQ(r.dwNumberOfProcessors, 4u);
    // One bit for each CPU online: four CPUs, 0 to 3, give binary 1111.
    EXPECT_EQ(r.dwActiveProcessorMask, 0xFu);
    EXPECT_EQ(r.dwProcessorType, 8664u);
    EXPECT_EQ(r.wProcessorLevel, 6);
    // The model goes in the high byte and the stepping in the low one: 158 * 256 + 10 = 40458.
    EXPECT_EQ(r.wProcessorRevision, (158 << 8) | 10);

    // Single numbers and ranges mix in the list: 0, 2, 3, 40 and 41 make five CPUs, but the mask
    // holds bits 0, 2 and 3 alone, 1 + 4 + 8 = 13. Count and mask can therefore differ.
    tree.write("sys/devices/system/cpu/online", "0,2-3,40-41\n");
    readSystemInfo(tree.roots(), r);
    EXPECT_EQ(r.dwNumberOfProcessors, 5u);
    EXPECT_EQ(r.dwActiveProcessorMask, 0xDu);  // CPUs past 31 have no bit

    tree.remove("sys/devices/system/cpu/online");  // counted from /proc/cpuinfo instead
    tree.write("proc/sys/kernel/arch", "i686\n");
    readSystemInfo(tree.roots(), r);
    EXPECT_EQ(r.dwNumberOfProcessors, 4u);
    EXPECT_EQ(r.dwActiveProcessorMask, 0xFu);
    EXPECT_EQ(r.dwProcessorType, 0u);  // no Linux record takes the old tables' texts

    clsSystem system = probesOn(tree);
    std::u16string type = u"", level, revision, speed;
    std::int32_t count = 0, mask = 0;
    // The i686 written above would still be in force, so the architecture is put back before the
    // texts are asked for. clsSystem exists already at this point and still sees the change.
    tree.write("proc/sys/kernel/arch", "x86_64\n");
    system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(type, u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(level, u"Intel Family 6");
    EXPECT_EQ(revision, u"x86 Family 6 Model 158 Stepping 10");
    EXPECT_EQ(speed, u"3200 MHz");
}

TEST(ProbesLinuxProcessor, TheProcessorsOwnNameAndItsMaker) {
    // Holds a whole cpuinfo and an architecture, with the name and maker expected from them. A
    // model name wins over the ARM core number, as the ARMv7 case shows; where there is neither,
    // the cpu or uarch field serves, and the bare architecture comes last.
    struct Case {
        const char* name;
        const char* cpuinfo;
        const char* arch;
        const char* processor;
        const char* vendor;
    } cases[] = {
        {"AMD family 23",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 23\nmodel\t\t: 113\n"
         "model name\t: AMD Ryzen 7 3700X 8-Core Processor\nstepping\t: 0\n\n"
         "processor\t: 1\nvendor_id\t: AuthenticAMD\n",
         "x86_64", "AMD Ryzen 7 3700X 8-Core Processor", "AMD"},
        {"Zhaoxin's padded vendor",
         "vendor_id\t:   Shanghai  \ncpu family\t: 7\n"
         "model name\t: ZHAOXIN KaiXian KX-U6780A@2.7GHz\n",
         "x86_64", "ZHAOXIN KaiXian KX-U6780A@2.7GHz", "Zhaoxin"},
        {"an unknown x86 vendor", "vendor_id\t: NewVendorInc\ncpu family\t: 1\n", "i686", "i686",
         "NewVendorInc"},
        {"64-bit ARM names no model: its core",
         "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n"
         "CPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: 0xd08\nCPU revision\t: 3\n",
         "aarch64", "ARM Cortex-A72", "ARM"},
        {"another maker's ARM core",
         "CPU implementer\t: 0x51\nCPU architecture: 8\nCPU part\t: 0x802\n", "aarch64", "aarch64",
         "Qualcomm"},
        {"32-bit ARM names its model",
         "model name\t: ARMv7 Processor rev 4 (v7l)\nCPU implementer\t: 0x41\n"
         "CPU architecture: 7\nCPU part\t: 0xd03\n",
         "armv7l", "ARMv7 Processor rev 4 (v7l)", "ARM"},
        {"POWER", "processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\n", "ppc64le",
         "POWER9 (raw), altivec supported", ""},
        {"RISC-V", "processor\t: 0\nisa\t\t: rv64imafdc\nuarch\t\t: sifive,u74-mc\n", "riscv64",
         "sifive,u74-mc", ""},
        {"nothing named", "processor\t: 0\n", "s390x", "s390x", ""},
    };
    FixtureTree tree("machine");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.write("proc/cpuinfo", c.cpuinfo);
        tree.write("proc/sys/kernel/arch", std::string(c.arch) + "\n");
        // Name and vendor are found independently: implementer 0x51 gives a maker although its
        // part 0x802 yields no core name. A vendor id is trimmed and shortened when it is known,
        // and passed on as it stands when it is not.
        const LinuxProcessorIdentity identity = readProcessorIdentity(tree.roots());
        EXPECT_EQ(identity.name, c.processor);
        EXPECT_EQ(identity.vendor, c.vendor);
    }
}

TEST(ProbesLinuxProcessor, ClockFallsBackStepByStep) {
    FixtureTree tree("machine");
    // Each removal below takes away the best source left, so the order of the steps is the order
    // of preference: 3200 from base_frequency, 4600 from the rest of the cpufreq folder, 3696 from
    // the cpuinfo text, then no value. Swapping two steps would hide a source behind a better one.
    const std::string cpufreq = "sys/devices/system/cpu/cpu0/cpufreq/";
    // The rated clock, as the platform's registry holds it, not the turbo maximum.
    EXPECT_EQ(readProcessorMHz(tree.roots()), 3200u);  // base frequency
    tree.remove(cpufreq + "base_frequency");
    EXPECT_EQ(readProcessorMHz(tree.roots()), 4600u);  // cpufreq maximum
    tree.remove("sys/devices/system/cpu/cpu0/cpufreq");
    EXPECT_EQ(readProcessorMHz(tree.roots()), 3696u);  // /proc/cpuinfo, rounded
    tree.write("proc/cpuinfo", "processor\t: 0\ncpu family\t: 6\n\n");
    EXPECT_EQ(readProcessorMHz(tree.roots()), std::nullopt);

    clsSystem system = probesOn(tree);
    // speed starts with a text so that the empty result shows the call writing it, not skipping
    // it.
    std::u16string type, level, revision, speed = u"(caller)";
    std::int32_t count = 0, mask = 0;
    system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(speed, u"");
    EXPECT_EQ(level + u" (" + speed + u")", u"Family 6 ()");  // the cpuinfo names no vendor
}

TEST(ProbesLinuxMemory, MeminfoSwapAndAddressSpace) {
    FixtureTree tree("machine");
    win::MEMORYSTATUS m;
    readMemoryStatus(tree.roots(), m);
    EXPECT_EQ(m.ullTotalPhys, 16318164ull * 1024);
    EXPECT_EQ(m.ullAvailPhys, 12000000ull * 1024);
    // In use is 16318164 - 12000000 = 4318164 kB, taken as a share of the total and given as a
    // whole number.
    EXPECT_EQ(m.dwMemoryLoad, 26u);  // 26.46 % in use
    // These are the swap figures by themselves, with physical memory not added: without swap
    // lines, as further down, the total is 0.
    EXPECT_EQ(m.ullTotalPageFile, 2097148ull * 1024);
    EXPECT_EQ(m.ullAvailPageFile, 2000000ull * 1024);
    EXPECT_EQ(m.ullTotalVirtual, 8ull << 30);
    // The available part is the total less the 1 GiB in use in this fixture, 8 - 1 = 7; the same 1
    // GiB is taken from 2^47 below.
    EXPECT_EQ(m.ullAvailVirtual, 7ull << 30);

    // Old kernels have no MemAvailable; an unlimited address space is the user half of
    // the processor's 48-bit virtual addresses.
    tree.write("proc/meminfo",
               "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 350 kB\n");
    tree.write("proc/self/limits",
               "Max address space         unlimited            unlimited            bytes\n");
    readMemoryStatus(tree.roots(), m);
    // Free memory, buffers and cache are added up: 100 + 50 + 350 = 500 kB, half of the 1000 kB
    // total, so the load is 50.
    EXPECT_EQ(m.ullAvailPhys, 500ull * 1024);
    EXPECT_EQ(m.dwMemoryLoad, 50u);
    EXPECT_EQ(m.ullTotalPageFile, 0u);
    EXPECT_EQ(m.ullTotalVirtual, 1ull << 47);
    EXPECT_EQ(m.ullAvailVirtual, (1ull << 47) - (1ull << 30));

    // Nothing readable: zeros, and still a figure for the address space.
    FixtureTree empty;
    win::MEMORYSTATUS none;
    // With a total of 0 there is nothing to divide by, so the load has to come out as 0 as well.
    readMemoryStatus(empty.roots(), none);
    EXPECT_EQ(none.ullTotalPhys, 0u);
    EXPECT_EQ(none.dwMemoryLoad, 0u);
    EXPECT_GT(none.ullTotalVirtual, 0u);
}

// Junk figures saturate at the largest size instead of wrapping to a small one.
TEST(ProbesLinuxMemory, JunkSizesSaturate) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    FixtureTree tree("machine");
    // The figures are chosen at the edge of 64 bits. 18014398509481984 is 2^54, so times 1024 it
    // is 2^64 and would wrap to exactly 0. The swap total is 2^55 and would do the same:
    // multiplied without a check, it would be reported as no swap at all.
    tree.write("proc/meminfo",
               "MemTotal: 18446744073709551615 kB\nMemFree: 18014398509481984 kB\n"
               "Buffers: 18014398509481984 kB\nCached: 1 kB\nSwapTotal: 36028797018963968 kB\n"
               "SwapFree: 1 kB\n");
    win::MEMORYSTATUS m;
    readMemoryStatus(tree.roots(), m);
    EXPECT_EQ(m.ullTotalPhys, kMax);
    EXPECT_EQ(m.ullAvailPhys, kMax);  // MemFree + Buffers + Cached, no MemAvailable
    EXPECT_EQ(m.ullTotalPageFile, kMax);
    EXPECT_EQ(m.ullAvailPageFile, 1024u);
    // Total and available are both at the limit, so the load is held to a range instead of a
    // figure.
    EXPECT_LE(m.dwMemoryLoad, 100u);
}

TEST(ProbesLinuxUptime, ProcUptime) {
    FixtureTree tree("machine");
    EXPECT_EQ(uptimeFromProc(tree.roots()), 93784560u);
    // Seconds become milliseconds, and the first of the two numbers is the one used: "5400 1" is
    // 5,400,000. A text that is no number gives no value, which a caller can tell from an uptime
    // of 0.
    tree.write("proc/uptime", "5400 1\n");
    EXPECT_EQ(uptimeFromProc(tree.roots()), 5400000u);
    tree.write("proc/uptime", "x\n");
    EXPECT_EQ(uptimeFromProc(tree.roots()), std::nullopt);
    // Times 1000 this is past 64 bits, so the largest value is returned instead of a wrapped one.
    tree.write("proc/uptime", "18446744073709551615.99 1\n");
    EXPECT_EQ(uptimeFromProc(tree.roots()), std::numeric_limits<std::uint64_t>::max());
}

TEST(ProbesLinuxScreen, FirstConnectedDrmMode) {
    FixtureTree tree("machine");
    auto size = screenFromDrm(tree.roots());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 1920);
    EXPECT_EQ(size->height, 1080);

    // No GUI in this program: ScreenInfo reads the DRM connectors.
    clsSystem system = probesOn(tree);
    std::u16string resolution;
    system.ScreenInfo(resolution);
    EXPECT_EQ(resolution, u"1920*1080");

    // The mode came from this connector: once its status changes, the reader has no value and
    // ScreenInfo writes "0*0" over the earlier text. The same clsSystem sees the change, so it
    // keeps no size from the first call.
    tree.write("sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");
    EXPECT_FALSE(screenFromDrm(tree.roots()).has_value());
    system.ScreenInfo(resolution);
    EXPECT_EQ(resolution, u"0*0");
}

TEST(ProbesLinuxKeyboard, XkbModels) {
    // Model and first layout decide together: pc105 is type 7 with a layout list that starts with
    // jp and type 4 with us. A layout without a model, or a model like macintosh, gives 0. Values
    // may stand without quotes, as for pc101.
    const struct {
        const char* file;
        int type, keys;
        const char16_t* text;
    } cases[] = {
        {"XKBMODEL=\"jp106\"\nXKBLAYOUT=\"jp\"\n", 7, 12, u"日本語(106 or 109)キーボード"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"jp,us\"\n", 7, 12, u"日本語(106 or 109)キーボード"},
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"us\"\n", 4, 12, u"IBM 拡張(101 or 102)キーボード"},
        {"XKBMODEL=pc101\n", 4, 12, u"IBM 拡張(101 or 102)キーボード"},
        {"XKBMODEL=\"macintosh\"\nXKBLAYOUT=\"jp\"\n", 0, 0, u"その他のキーボード"},
        {"XKBLAYOUT=\"us\"\n", 0, 0, u"その他のキーボード"},
        {nullptr, 0, 0, u"その他のキーボード"},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case, so a case with no file really has none.
        FixtureTree tree;
        if (c.file != nullptr) tree.write("etc/default/keyboard", c.file);
        SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
        EXPECT_EQ(readKeyboardType(tree.roots()), c.type);
        // The number of keys follows from the type alone; the type for other keyboards has 0.
        EXPECT_EQ(functionKeysFor(c.type), c.keys);
        clsSystem system = probesOn(tree);
        EXPECT_EQ(system.KeyboardType(), c.text);
        EXPECT_EQ(system.FunctionKeys(), c.keys);
    }
}

TEST(ProbesLinuxNames, DirectoriesAndComputerName) {
    FixtureTree tree("machine");
    clsSystem system = probesOn(tree);
    EXPECT_EQ(system.ComputerName(), u"pc01");  // up to the first "."
    // Folders are reported with the tree's path before them and a slash at the end, and just while
    // they exist: with usr gone, usr/lib is gone too and both texts are empty.
    EXPECT_EQ(system.WinDir(), QString::fromStdString(tree.path() + "/usr/").toStdU16String());
    EXPECT_EQ(system.SystemDir(),
              QString::fromStdString(tree.path() + "/usr/lib/").toStdU16String());

    tree.remove("usr");
    EXPECT_EQ(system.WinDir(), u"");
    EXPECT_EQ(system.SystemDir(), u"");
    tree.write("proc/sys/kernel/hostname", std::string(60, 'h') + "\n");
    EXPECT_EQ(system.ComputerName(), u"");  // does not fit in 50 bytes
    tree.write("proc/sys/kernel/hostname", "(none)\n");
    EXPECT_EQ(system.ComputerName(), u"");

    const char* saved = std::getenv("TMPDIR");
    // The pointer from getenv may not stay good once setenv runs, so the text is copied. saved is
    // used later just to tell unset from set, which keep alone cannot do for an empty value.
    const std::string keep = saved != nullptr ? saved : "";
    // An empty TMPDIR counts as unset and gives /tmp/. A slash is added when the value has none at
    // its end, so /var/tmp and /var/tmp/ come out alike.
    const struct {
        const char* tmpdir;
        const char16_t* text;
    } cases[] = {
        {nullptr, u"/tmp/"},
        {"", u"/tmp/"},
        {"/var/tmp", u"/var/tmp/"},
        {"/var/tmp/", u"/var/tmp/"},
        {"/home/太郎/tmp", u"/home/太郎/tmp/"},
        // longer than the first buffer of 50 bytes: read whole
        {"/run/user/1000/a-rather-long-folder-name/for/temporary/files",
         u"/run/user/1000/a-rather-long-folder-name/for/temporary/files/"},
    };
    for (const auto& c : cases) {
        if (c.tmpdir == nullptr) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", c.tmpdir, 1);
        }
        EXPECT_EQ(system.TempDir(), c.text) << (c.tmpdir != nullptr ? c.tmpdir : "(unset)");
    }
    if (saved != nullptr) {
        ::setenv("TMPDIR", keep.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// The user database through NSS may be LDAP or SSSD: asked with a time limit, and the
// login name of the environment when it does not answer.
TEST(ProbesLinuxNames, UserNameWithinTheTimeLimit) {
    // Unset and empty are stored alike, and both end up unset when the test is over. The two
    // variables get different names so that the result tells which was used.
    const std::string savedLogname = std::getenv("LOGNAME") ? std::getenv("LOGNAME") : "";
    const std::string savedUser = std::getenv("USER") ? std::getenv("USER") : "";
    ::setenv("LOGNAME", "taro", 1);
    ::setenv("USER", "jiro", 1);
    // Compared inside the lookup to see whether userName called it directly or from a helper
    // thread.
    const auto caller = std::this_thread::get_id();
    // nsswitch decides how the lookup is run: files and compat, or no nsswitch.conf, count as
    // local and are asked on the caller's thread; sss and ldap may block and go to another. An
    // action such as [NOTFOUND=return] is not taken for a service. When the answer is late or
    // empty, the name in LOGNAME is used.
    const struct {
        const char* name;
        const char* nsswitch;
        int delayMs;
        std::optional<std::string> answer;
        const char* expected;
        bool onCallersThread;
    } cases[] = {
        {"local files: asked directly", "passwd: files\ngroup: files\n", 0, "hanako", "hanako",
         true},
        {"compat with an action", "passwd:   compat [NOTFOUND=return] files\n", 0, "hanako",
         "hanako", true},
        {"no nsswitch.conf", nullptr, 0, "hanako", "hanako", true},
        {"sss answers in time", "passwd: files sss\n", 0, "hanako", "hanako", false},
        {"ldap never answers", "passwd: files ldap\n", 5000, "hanako", "taro", false},
        {"no entry for the user", "passwd: files\n", 0, std::nullopt, "taro", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        if (c.nsswitch != nullptr) tree.write("etc/nsswitch.conf", c.nsswitch);
        // Shared with the lookup, which may outlive this case on its helper thread.
        auto onCallersThread = std::make_shared<bool>(false);
        // The captures are by value: after the ldap case returns, its lookup sleeps on for most of
        // 5 seconds, when this round's locals are gone.
        const AccountLookup lookup = [caller, onCallersThread, answer = c.answer,
                                      delay = c.delayMs](uid_t) {
            if (std::this_thread::get_id() == caller) *onCallersThread = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            return answer;
        };
        const auto start = std::chrono::steady_clock::now();
        const auto name = userName(tree.roots(), lookup, std::chrono::milliseconds(300));
        // The limit is 300 ms and the slow lookup takes 5 s, so 2 s leaves room for a busy machine
        // and still catches a wait for the whole lookup.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(name, std::optional<std::string>(c.expected));
        // For the slow case the elapsed time already shows that the caller did not run the lookup.
        if (c.delayMs == 0) {
            EXPECT_EQ(*onCallersThread, c.onCallersThread);
        }
    }
    ::unsetenv("LOGNAME");
    // No nsswitch.conf and no entry for the user, with LOGNAME gone: USER is next in line.
    FixtureTree tree;
    EXPECT_EQ(userName(tree.roots(), [](uid_t) { return std::optional<std::string>(); }), "jiro");
    savedLogname.empty() ? ::unsetenv("LOGNAME") : ::setenv("LOGNAME", savedLogname.c_str(), 1);
    savedUser.empty() ? ::unsetenv("USER") : ::setenv("USER", savedUser.c_str(), 1);
}

TEST(ProbesLinuxAdapters, InterfacesInIndexOrderWithoutLoopback) {
    FixtureTree tree("machine");
    const auto adapters = readAdapters(tree.roots(), kMachineAddresses);
    // ASSERT, as the list is dereferenced from here on. An absent value would mean that the
    // interfaces could not be read, which differs from an empty list.
    ASSERT_TRUE(adapters.has_value());
    ASSERT_EQ(adapters->size(), 3u);
    const struct {
        const char* name;
        const char* description;
        const char* address;
        const char* gateway;
        std::size_t macLength;
    } expected[] = {
        {"eth0", "Intel Corporation Ethernet Connection (7) I219-V", "192.168.0.10",
         "192.168.0.253", 6},
        {"wlan0", "Wireless adapter wlan0 (iwlwifi)", "192.168.1.31", "192.168.1.1", 6},
    };
    // ppp0 has no device: as a virtual interface it comes first.
    EXPECT_EQ((*adapters)[0].name, "ppp0");
    EXPECT_EQ((*adapters)[0].description, "PPP adapter ppp0");
    EXPECT_EQ((*adapters)[0].address, "10.64.0.1");
    // expected holds the two cards, which start at position 1, after ppp0.
    for (std::size_t i = 0; i < 2; ++i) {
        const AdapterFacts& a = (*adapters)[i + 1];
        EXPECT_EQ(a.name, expected[i].name);
        EXPECT_EQ(a.description, expected[i].description);
        EXPECT_EQ(a.address, expected[i].address);
        EXPECT_EQ(a.gateway, expected[i].gateway);
        EXPECT_EQ(a.mac.size(), expected[i].macLength);
    }
    EXPECT_FALSE((*adapters)[0].lease.has_value());
    EXPECT_TRUE((*adapters)[1].lease.has_value());  // systemd-networkd
    EXPECT_TRUE((*adapters)[2].lease.has_value());  // dhclient

    // A lease for another address is stale; so is any lease of an interface without one.
    auto moved = kMachineAddresses;
    moved[1].address = "192.168.1.77";
    const auto stale = readAdapters(tree.roots(), moved);
    EXPECT_FALSE((*stale)[2].lease.has_value());
    // Position 1 is still eth0: the order comes from the tree and not from the address list, which
    // is empty here.
    EXPECT_FALSE(readAdapters(tree.roots(), {})->at(1).lease.has_value());

    // Without a udev model the description names the interface and its driver.
    tree.remove("run/udev");
    EXPECT_EQ(readAdapters(tree.roots(), {})->at(1).description, "Ethernet adapter eth0 (e1000e)");
    // An interface without an address shows zeros, not an empty text.
    EXPECT_EQ(readAdapters(tree.roots(), {})->at(1).address, "0.0.0.0");
}

// Bridges, veth pairs, docker0, virbr*, tun/tap, WireGuard and sit tunnels have no device
// behind them: they are listed before the network cards, so the frame shows a real card
// even where a virtual interface has the higher index.
TEST(ProbesLinuxAdapters, VirtualInterfacesComeBeforeTheCards) {
    FixtureTree tree;
    // type is the kernel's number for the kind of link, and device says whether a device folder is
    // made. The cards have the low indexes 3 and 4: sorted by index alone, wg0 would come last and
    // be the one shown.
    const struct {
        const char* name;
        int index;
        int type;
        bool device;
    } interfaces[] = {
        {"lo", 1, 772, false},       {"sit0", 2, 776, false},          {"eth0", 3, 1, true},
        {"wlan0", 4, 1, true},       {"virbr0", 5, 1, false},          {"docker0", 6, 1, false},
        {"veth1a2b3c", 7, 1, false}, {"br-0123456789ab", 8, 1, false}, {"tun0", 9, 65534, false},
        {"tap0", 10, 1, false},      {"wg0", 11, 65534, false},
    };
    std::vector<InterfaceAddress> addresses;
    for (const auto& i : interfaces) {
        const std::string base = std::string("sys/class/net/") + i.name + "/";
        tree.write(base + "ifindex", std::to_string(i.index) + "\n");
        tree.write(base + "type", std::to_string(i.type) + "\n");
        tree.write(base + "addr_len", "6\n");
        tree.write(base + "address", "02:00:00:00:00:" + std::to_string(10 + i.index) + "\n");
        // Apart from name and numbers, this file is what sets a card apart from a virtual
        // interface of type 1 such as virbr0, so the order has to rest on it.
        if (i.device) tree.write(base + "device/uevent", "DRIVER=e1000e\n");
        addresses.push_back({i.name, "10.0." + std::to_string(i.index) + ".1", "255.255.255.0"});
    }
    const auto adapters = readAdapters(tree.roots(), addresses);
    ASSERT_TRUE(adapters.has_value());
    std::vector<std::string> order;
    for (const AdapterFacts& a : *adapters) order.push_back(a.name);
    // Two runs, each by index: 2 and 5 to 11 without a device, then 3 and 4. lo has index 1 and is
    // left out.
    EXPECT_EQ(order, (std::vector<std::string>{"sit0", "virbr0", "docker0", "veth1a2b3c",
                                               "br-0123456789ab", "tun0", "tap0", "wg0", "eth0",
                                               "wlan0"}));

    clsSystem system = probesOn(tree, addresses);
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // The last adapter in the list is the one described, and the 4 in its address is its index. It
    // is called an Ethernet adapter although its name is wlan0, so the wording does not come from
    // the name.
    EXPECT_EQ(t[0], u"Ethernet adapter wlan0 (e1000e)");
    EXPECT_EQ(t[2], u"10.0.4.1");

    // Without any card, the last virtual interface is what there is to show.
    tree.remove("sys/class/net/eth0");
    tree.remove("sys/class/net/wlan0");
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // wg0, index 11, is now last. It has no driver, so the text ends with the name.
    EXPECT_EQ(t[0], u"Network adapter wg0");
}

// getifaddrs names an address with a label "eth0:1": it belongs to eth0. The unlabelled
// (primary) address comes first; an interface with labelled addresses only shows the first.
TEST(ProbesLinuxAdapters, LabelledAddressesBelongToTheirInterface) {
    FixtureTree tree("machine");
    // eth0 and mask are the values expected for that interface. The text before the colon has to
    // be the whole name: eth00:1 does not belong to eth0, which stays without an address and shows
    // zeros.
    const struct {
        const char* name;
        std::vector<InterfaceAddress> addresses;
        const char* eth0;
        const char* mask;
    } cases[] = {
        {"label listed first",
         {{"eth0:1", "10.1.0.5", "255.0.0.0"}, {"eth0", "192.168.0.10", "255.255.255.0"}},
         "192.168.0.10",
         "255.255.255.0"},
        {"label listed last",
         {{"eth0", "192.168.0.10", "255.255.255.0"}, {"eth0:1", "10.1.0.5", "255.0.0.0"}},
         "192.168.0.10",
         "255.255.255.0"},
        {"labelled only",
         {{"eth0:1", "10.1.0.5", "255.0.0.0"}, {"eth0:2", "10.2.0.5", "255.0.0.0"}},
         "10.1.0.5",
         "255.0.0.0"},
        {"another interface's label", {{"eth00:1", "10.3.0.5", "255.0.0.0"}}, "0.0.0.0", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto adapters = readAdapters(tree.roots(), c.addresses);
        ASSERT_TRUE(adapters.has_value());
        // Looked up by name, since ppp0 also stands in the list and comes first.
        const auto eth0 = std::find_if(adapters->begin(), adapters->end(),
                                       [](const AdapterFacts& a) { return a.name == "eth0"; });
        ASSERT_NE(eth0, adapters->end());
        EXPECT_EQ(eth0->address, c.eth0);
        EXPECT_EQ(eth0->mask, c.mask);
    }
}

TEST(ProbesLinuxAdapters, NetworkInfoDescribesTheLastAdapterNotPpp) {
    FixtureTree tree("machine");
    clsSystem system = probesOn(tree, kMachineAddresses);
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // The outputs in order: description, hardware address, address, mask, gateway, DNS servers,
    // host, domain, DHCP server, two WINS servers, and the times at which the lease was obtained
    // and ends.
    const char16_t* expected[13] = {
        u"Wireless adapter wlan0 (iwlwifi)",
        u"A4-C3-F0-12-34-56",
        u"192.168.1.31",
        u"255.255.255.0",
        u"192.168.1.1",
        u"192.168.0.1/192.168.0.2",  // systemd-resolved's upstream servers, IPv4 only
        u"pc01",
        u"example.jp",
        u"192.168.1.1",
        u"192.168.1.5",
        u"192.168.1.6",
        u"2024/01/11 18:41:55",  // the expiry less the lease time
        u"2024/01/11 20:41:55"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(t[i], expected[i]) << "output " << i + 1;

    // Without the wireless card the Ethernet card's networkd lease counts; it was obtained
    // when the lease file was written.
    tree.remove("sys/class/net/wlan0");
    // A copied file has the time of the copy, so the date is set to a known one. 1704067200 is
    // midnight UTC at the start of 2024, and the lease runs a day from it.
    tree.setModified("run/systemd/netif/leases/2", 1704067200);  // 2024/01/01 00:00:00
    // Emptied, so nothing from the wlan0 run can pass for a result of this one.
    for (auto& s : t) s.clear();
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    EXPECT_EQ(t[0], u"Intel Corporation Ethernet Connection (7) I219-V");
    EXPECT_EQ(t[1], u"00-0C-29-0A-1B-FF");
    EXPECT_EQ(t[4], u"192.168.0.253");
    EXPECT_EQ(t[8], u"192.168.0.253");
    EXPECT_EQ(t[9], u"");
    EXPECT_EQ(t[11], u"2024/01/01 00:00:00");
    EXPECT_EQ(t[12], u"2024/01/02 00:00:00");

    // No lease at all: DHCP is off and the lease texts are empty.
    tree.remove("run/systemd/netif/leases/2");
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    // t was not cleared this time, so the call itself has to empty the DHCP fields.
    EXPECT_EQ(t[8], u"");
    EXPECT_EQ(t[11], u"");
    EXPECT_EQ(t[12], u"");
}

TEST(ProbesLinuxAdapters, NoAdaptersAndNoSysfs) {
    FixtureTree tree("machine");
    // The interfaces go but sys/class/net stays, which means a readable, empty list. Removing the
    // folder as well, further down, makes the read fail, and the two get different messages.
    for (const char* name : {"eth0", "wlan0", "ppp0"})
        tree.remove(std::string("sys/class/net/") + name);
    clsSystem system = probesOn(tree);
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    EXPECT_EQ(t[0], u"アダプタ情報が存在しません！");
    EXPECT_EQ(t[2], u"");
    EXPECT_EQ(t[5], u"192.168.0.1/192.168.0.2");  // the parameters still come
    EXPECT_EQ(t[6], u"pc01");

    tree.remove("sys/class/net");
    for (auto& s : t) s.clear();
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    EXPECT_EQ(t[0], u"情報取得に失敗しました！");
}

namespace {
// A DHCP acknowledgement as dhcpcd stores it: the BOOTP header, the cookie, options.
std::string dhcpMessage() {
    // The fixed header is 236 bytes and the cookie 4, so options begin at 240. Each is a code, a
    // length and that many bytes, except the pad and the end mark, which are single bytes. The
    // whole message is 267 bytes.
    std::string m(236, '\0');
    m[0] = 2;  // reply
    const unsigned char yiaddr[] = {192, 168, 88, 14};
    for (int i = 0; i < 4; ++i) m[16 + i] = static_cast<char>(yiaddr[i]);
    // The lengths are given because some of the pieces hold NUL bytes, at which a string made from
    // the bare literal would end.
    m += std::string("\x63\x82\x53\x63", 4);
    m += std::string("\x35\x01\x05", 3);                               // message type: ACK
    m += std::string("\x36\x04\xC0\xA8\x58\x01", 6);                   // server 192.168.88.1
    m += std::string("\x00", 1);                                       // a pad
    // The number has its high byte first: 0x0E10 is 14 * 256 + 16 = 3600.
    m += std::string("\x33\x04\x00\x00\x0E\x10", 6);                   // lease time 3600
    m += std::string("\x2C\x08\xC0\xA8\x58\x05\xC0\xA8\x58\x06", 10);  // WINS .5 and .6
    m += std::string("\xFF", 1);
    return m;
}
}  // namespace

TEST(ProbesLinuxLeases, EachClientsFiles) {
    FixtureTree tree("leases");
    tree.write("var/lib/dhcpcd/eth4.lease", dhcpMessage());
    // For these two clients the file's date is the start of the lease: 1704067200 + 86400 is the
    // end for networkd and 1710000000 + 3600 for dhcpcd. The dates must be set after the file is
    // written, as writing renews them.
    tree.setModified("run/systemd/netif/leases/2", 1704067200);
    tree.setModified("var/lib/dhcpcd/eth4.lease", 1710000000);
    // The index is there for networkd, whose file leases/2 belongs to eth0. Where a client's file
    // gives no times, timesKnown is false and the two time columns are not compared.
    const struct {
        const char* client;
        const char* iface;
        int index;
        bool found;
        const char* server;
        const char* wins1;
        const char* wins2;
        bool timesKnown;
        std::int64_t obtained, expires;
    } cases[] = {
        {"systemd-networkd", "eth0", 2, true, "10.0.2.2", "", "", true, 1704067200,
         1704067200 + 86400},
        {"NetworkManager dhclient", "eth1", 3, true, "172.16.0.1", "", "", true, 1709294400 - 43200,
         1709294400},
        {"NetworkManager internal", "eth2", 4, true, "", "", "", false, 0, 0},
        {"dhclient, epoch times", "eth3", 5, true, "192.168.77.1", "192.168.77.9", "", true,
         1700000000, 1700003600},
        {"dhcpcd", "eth4", 6, true, "192.168.88.1", "192.168.88.5", "192.168.88.6", true,
         1710000000, 1710003600},
        {"no lease", "eth5", 7, false, "", "", "", false, 0, 0},
        {"dhcpcd file that is no message", "eth6", 8, false, "", "", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        const auto lease = findLease(tree.roots(), c.iface, c.index);
        ASSERT_EQ(lease.has_value(), c.found);
        if (!lease) continue;
        EXPECT_EQ(lease->server, c.server);
        EXPECT_EQ(lease->primaryWins, c.wins1);
        EXPECT_EQ(lease->secondaryWins, c.wins2);
        EXPECT_EQ(lease->timesKnown, c.timesKnown);
        if (c.timesKnown) {
            EXPECT_EQ(lease->obtained, c.obtained);
            EXPECT_EQ(lease->expires, c.expires);
        }
    }
    EXPECT_EQ(findLease(tree.roots(), "eth2", 4)->address, "192.168.50.7");
    EXPECT_EQ(findLease(tree.roots(), "eth4", 6)->address, "192.168.88.14");
    // An interface name with a path step in it finds nothing. Index 99 matches no networkd file,
    // so the result rests on the name.
    EXPECT_FALSE(findLease(tree.roots(), "../eth0", 99).has_value());
}

// With several dhclient files the one named for the interface counts, then the others;
// how new a file is does not matter.
TEST(ProbesLinuxLeases, TheFileForTheInterfaceFirst) {
    FixtureTree tree;
    tree.write("var/lib/dhcp/dhclient.eth0.leases",
               "lease {\n  interface \"eth0\";\n  fixed-address 10.0.0.5;\n"
               "  option dhcp-server-identifier 10.0.0.1;\n  expire epoch 1700003600;\n}\n");
    tree.write("var/lib/dhcp/dhclient-wlan0.leases",
               "lease {\n  fixed-address 10.1.0.5;\n"
               "  option dhcp-server-identifier 10.1.0.1;\n  expire epoch 1700003600;\n}\n");
    tree.write("var/lib/dhcp/dhclient.leases",
               "lease {\n  interface \"eth1\";\n  fixed-address 10.2.0.5;\n"
               "  option dhcp-server-identifier 10.2.0.1;\n  expire epoch 1700003600;\n}\n");
    // The file name says eth2 but the lease inside is for eth1. As the newest of the files that
    // are not eth1's own, it comes before dhclient.leases: 1720000000 is later than 1705000000.
    tree.write("var/lib/dhcp/dhclient.eth2.leases",
               "lease {\n  interface \"eth1\";\n  fixed-address 10.3.0.5;\n"
               "  option dhcp-server-identifier 10.3.0.1;\n  expire epoch 1700003600;\n}\n");
    // The other interfaces' files are newer than eth0's.
    tree.setModified("var/lib/dhcp/dhclient.eth0.leases", 1700000000);
    tree.setModified("var/lib/dhcp/dhclient-wlan0.leases", 1710000000);
    tree.setModified("var/lib/dhcp/dhclient.leases", 1705000000);
    tree.setModified("var/lib/dhcp/dhclient.eth2.leases", 1720000000);
    // A null server means that no lease may be found. eth3 stands in no file name and in no lease;
    // taking the newest file regardless would give it 10.3.0.1.
    const struct {
        const char* iface;
        const char* server;
    } cases[] = {
        {"eth0", "10.0.0.1"},   // its own file, though older
        {"wlan0", "10.1.0.1"},  // its own file names no interface
        {"eth1", "10.3.0.1"},   // no file of its own: the others, newest first
        {"eth3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iface);
        const auto lease = findLease(tree.roots(), c.iface, 99);
        ASSERT_EQ(lease.has_value(), c.server != nullptr);
        if (lease) {
            EXPECT_EQ(lease->server, c.server);
        }
    }
}

// dhcpcd names a Wi-Fi lease after the interface and the network: <iface>-<ssid>.lease.
TEST(ProbesLinuxLeases, DhcpcdWirelessLeases) {
    FixtureTree tree;
    std::string message = dhcpMessage();
    tree.write("var/lib/dhcpcd/wlan0-Home Net.lease", message);
    message[19] = 99;  // another network: yiaddr 192.168.88.99
    tree.write("var/lib/dhcpcd/wlan0-Cafe.lease", message);
    // This name and the next come close without matching: .lease6 is another ending, and wlan01
    // starts with wlan0 but no hyphen follows.
    tree.write("var/lib/dhcpcd/wlan0-Cafe.lease6", "not a DHCPv4 message");
    tree.write("var/lib/dhcpcd/wlan01-Other.lease", message);
    tree.setModified("var/lib/dhcpcd/wlan0-Home Net.lease", 1710000000);
    tree.setModified("var/lib/dhcpcd/wlan0-Cafe.lease", 1700000000);
    auto lease = findLease(tree.roots(), "wlan0", 3);
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(lease->address, "192.168.88.14");  // the newest network's lease
    EXPECT_EQ(lease->server, "192.168.88.1");
    EXPECT_EQ(lease->obtained, 1710000000);
    // wlan is the start of each file's name here, but what follows it is a digit and not a hyphen.
    EXPECT_FALSE(findLease(tree.roots(), "wlan", 3).has_value());
}

// Quoted strings may hold braces, semicolons and "#": they neither end a statement nor
// the lease.
TEST(ProbesLinuxLeases, QuotedBracesAndSemicolons) {
    // The parser gets the text straight, with no file around it. A reader that stopped at a brace
    // inside quotes would lose the server, WINS and time statements, which come after the quoted
    // ones. The escaped quotes in domain-name must not end the string either.
    const std::string text =
        "default-duid \"\\000\\001{;}\";\n"
        "lease {\n"
        "  interface \"eth7\";\n"
        "  fixed-address 10.7.0.5;\n"
        "  option vendor-encapsulated-options \"x{y;z}\";\n"
        "  option domain-search \"a.example;\", \"b}.example\";\n"
        "  option domain-name \"say \\\"hi;}\\\" # not a comment\";\n"
        "  option dhcp-server-identifier 10.7.0.1;\n"
        "  option netbios-name-servers 10.7.0.9;\n"
        "  option dhcp-lease-time 3600;\n"
        "  expire epoch 1700003600;\n"
        "}\n";
    const auto lease = parseDhclientLeases(text, "eth7");
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(lease->address, "10.7.0.5");
    EXPECT_EQ(lease->server, "10.7.0.1");
    EXPECT_EQ(lease->primaryWins, "10.7.0.9");
    EXPECT_TRUE(lease->timesKnown);
    // No start is in the text: it is the end less the lease time, 1700003600 - 3600.
    EXPECT_EQ(lease->obtained, 1700000000);
    EXPECT_EQ(lease->expires, 1700003600);
}

// Lease lifetimes and times from a junk file never wrap: the times saturate.
TEST(ProbesLinuxLeases, JunkTimesSaturate) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The lifetime is added to the time given as the second argument. The sum is past the largest
    // signed value and would turn into a time long ago; it stops at kMax instead.
    const auto networkd =
        parseNetworkdLease("ADDRESS=10.0.0.2\nLIFETIME=18446744073709551615\n", 1704067200);
    ASSERT_TRUE(networkd.has_value());
    EXPECT_EQ(networkd->obtained, 1704067200);
    EXPECT_EQ(networkd->expires, kMax);
    // Here each part fits and just the sum does not: 10 seconds are left below kMax and 86400 are
    // added.
    const auto late = parseNetworkdLease("ADDRESS=10.0.0.2\nLIFETIME=86400\n", kMax - 10);
    EXPECT_EQ(late->expires, kMax);

    // The renewal cases fit a start of renew - (expire - renew), with the renewal halfway through
    // the lease. For renew 0 and expire kMax that is -kMax, which is kMin + 1 and still in range;
    // for renew kMax and expire 10 it is too large and stops at kMax.
    const struct {
        const char* name;
        const char* lease;
        std::int64_t obtained, expires;
    } cases[] = {
        {"expiry past the largest time",
         "lease {\n interface \"eth0\";\n expire epoch 18446744073709551615;\n"
         " option dhcp-lease-time 3600;\n}\n",
         kMax - 3600, kMax},
        {"renewal far after the expiry",
         "lease {\n interface \"eth0\";\n renew epoch 9223372036854775807;\n"
         " expire epoch 10;\n}\n",
         kMax, 10},
        {"renewal far before the expiry",
         "lease {\n interface \"eth0\";\n renew epoch 0;\n"
         " expire epoch 9223372036854775807;\n}\n",
         kMin + 1, kMax},
        {"lease time longer than the expiry",
         "lease {\n interface \"eth0\";\n expire epoch 100;\n"
         " option dhcp-lease-time 18446744073709551615;\n}\n",
         100 - kMax, 100},
        {"year far in the future",
         "lease {\n interface \"eth0\";\n expire 2 4294967295/12/31 23:59:59;\n"
         " option dhcp-lease-time 60;\n}\n",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lease = parseDhclientLeases(c.lease, "eth0");
        ASSERT_TRUE(lease.has_value());
        // Both columns 0 mark the case with no fixed expectation; it is enough that the start does
        // not lie after the end.
        if (c.obtained == 0 && c.expires == 0) {
            EXPECT_LE(lease->obtained, lease->expires);  // computed without wrapping
            continue;
        }
        EXPECT_TRUE(lease->timesKnown);
        EXPECT_EQ(lease->obtained, c.obtained);
        EXPECT_EQ(lease->expires, c.expires);
    }
}

TEST(ProbesLinuxLeases, TruncatedDhcpMessages) {
    const std::string whole = dhcpMessage();
    // The cuts fall, in order, before the first byte, inside the header, one byte short of the
    // options, after the length of the server option, inside the WINS addresses, and just before
    // the end mark. From 240 bytes on the header and cookie are complete, so a lease is returned
    // even when an option is broken off.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{239}, std::size_t{245},
                             whole.size() - 5, whole.size() - 1}) {
        const auto lease = parseDhcpMessage(whole.substr(0, size), 0);
        EXPECT_EQ(lease.has_value(), size >= 240) << size;
    }
}

TEST(ProbesLinuxResolver, StubAndPlainResolvers) {
    FixtureTree tree("machine");
    ResolverFacts facts = readResolver(tree.roots());
    EXPECT_EQ(facts.hostName, "pc01");
    EXPECT_EQ(facts.domainName, "example.jp");
    EXPECT_EQ(facts.dnsServers, (std::vector<std::string>{"192.168.0.1", "192.168.0.2"}));

    const struct {
        const char* name;
        const char* hostname;
        const char* resolvConf;
        bool upstream;
        const char* domain;
        std::vector<std::string> servers;
    } cases[] = {
        {"plain resolver with a domain",
         "pc01",
         "nameserver 10.0.0.1\ndomain corp.example\nsearch a.example\n",
         true,
         "corp.example",
         {"10.0.0.1"}},
        {"search only",
         "pc01",
         "search a.example b.example\nnameserver 10.0.0.1\nnameserver 10.0.0.2\n",
         true,
         "a.example",
         {"10.0.0.1", "10.0.0.2"}},
        {"stub with another server is used as it stands",
         "pc01",
         "nameserver 127.0.0.53\nnameserver 10.0.0.9\n",
         true,
         "",
         {"127.0.0.53", "10.0.0.9"}},
        {"stub without upstream file",
         "pc01",
         "nameserver 127.0.0.53\n",
         false,
         "",
         {"127.0.0.53"}},
        {"no resolver", "pc01", nullptr, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree t;
        t.write("proc/sys/kernel/hostname", std::string(c.hostname) + "\n");
        if (c.resolvConf != nullptr) t.write("etc/resolv.conf", c.resolvConf);
        // The servers and the domain in it differ from those of the cases, so using it by mistake
        // shows in the result.
        if (c.upstream)
            t.write("run/systemd/resolve/resolv.conf",
                    "nameserver 192.168.0.1\nsearch example.jp\n");
        facts = readResolver(t.roots());
        EXPECT_EQ(facts.hostName, c.hostname);
        EXPECT_EQ(facts.domainName, c.domain);
        EXPECT_EQ(facts.dnsServers, c.servers);
    }
}

// The kernel's unset name "(none)" is no host name; without /proc the kernel's own
// answer (gethostname) gives the name.
TEST(ProbesLinuxResolver, UnsetAndUnreadableHostNames) {
    FixtureTree tree;
    tree.write("etc/resolv.conf", "nameserver 10.0.0.1\nsearch corp.example\n");
    tree.write("proc/sys/kernel/hostname", "(none)\n");
    ResolverFacts facts = readResolver(tree.roots());
    // An unset host name does not spoil the rest: the domain from the search line is still read.
    EXPECT_EQ(facts.hostName, "");
    EXPECT_EQ(facts.domainName, "corp.example");

    tree.remove("proc");
    char buffer[256] = {};
    // One byte less than the buffer, which is zeroed, so the name ends with a NUL even when it
    // fills the space given.
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    std::string host = buffer;
    // The test machine may have a full name or none set, so the expected text goes through the
    // same two rules: "(none)" is empty, and the name ends at the first dot.
    if (host == "(none)") host.clear();
    facts = readResolver(tree.roots());
    EXPECT_EQ(facts.hostName, host.substr(0, host.find('.')));
    clsSystem system = probesOn(tree);
    EXPECT_EQ(QString::fromStdU16String(system.ComputerName()).toStdString(),
              host.substr(0, host.find('.')));
}

TEST(ProbesLinuxMembership, SambaAndSssdConfigurations) {
    // smb and sssd are file contents, null for no file. security = ads counts as a join when a
    // realm stands with it; the workgroup is then the domain's short name, and the realm serves
    // without one. An SSSD domain comes before a Samba workgroup. It is named by krb5_realm before
    // ad_domain, or by the entry in the domains list when neither is there.
    const struct {
        const char* name;
        const char* smb;
        const char* sssd;
        const char16_t* kind;
        const char16_t* text;
    } cases[] = {
        {"workgroup", "[global]\n  workgroup = OFFICE\n  security = user\n", nullptr,
         u"ワークグループ", u"OFFICE"},
        {"ads with realm: the short domain name",
         "[global]\nworkgroup = EXAMPLE\nsecurity = ADS\nrealm = EXAMPLE.JP\n", nullptr,
         u"ドメイン", u"EXAMPLE"},
        {"ads with realm only", "[global]\nsecurity = ads\nrealm = EXAMPLE.JP\n", nullptr,
         u"ドメイン", u"EXAMPLE.JP"},
        {"ads without realm is no join", "[global]\nworkgroup = EXAMPLE\nsecurity = ads\n", nullptr,
         u"ワークグループ", u"EXAMPLE"},
        {"NT4-style domain member", "[global]\nworkgroup = OLDDOM\nsecurity = domain\n", nullptr,
         u"ドメイン", u"OLDDOM"},
        {"sssd realm", nullptr,
         "[sssd]\nservices = nss, pam\ndomains = example.jp\n\n[domain/example.jp]\nad_domain = "
         "example.jp\n"
         "krb5_realm = EXAMPLE.JP\nid_provider = ad\n",
         u"ドメイン", u"EXAMPLE.JP"},
        {"sssd ad_domain", nullptr,
         "[sssd]\ndomains = corp.example, other\n[domain/corp.example]\nad_domain = corp.example\n",
         u"ドメイン", u"corp.example"},
        {"sssd domain name alone", nullptr,
         "[sssd]\ndomains = LDAP\n[domain/LDAP]\nid_provider = ldap\n", u"ドメイン", u"LDAP"},
        {"sssd joined, samba workgroup only", "[global]\nworkgroup = OFFICE\n",
         "[sssd]\ndomains = example.jp\n[domain/example.jp]\nkrb5_realm = EXAMPLE.JP\n",
         u"ドメイン", u"EXAMPLE.JP"},
        {"sssd without domains", "[homes]\nworkgroup = NOTGLOBAL\n", "[sssd]\nservices = nss\n",
         u"不明", u""},
        {"continued line and comments",
         "# comment\n[global]\n; workgroup = NO\nworkgroup = \\\n  日本支社\n", nullptr,
         u"ワークグループ", u"日本支社"},
        {"nothing", nullptr, nullptr, u"不明", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        if (c.smb != nullptr) tree.write("etc/samba/smb.conf", c.smb);
        if (c.sssd != nullptr) tree.write("etc/sssd/sssd.conf", c.sssd);
        clsSystem system = probesOn(tree);
        // name starts with a text, so an unknown membership has to clear it.
        std::u16string kind, name = u"(caller)";
        system.MicrosoftNetworkInfo(kind, name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.text);
    }
    FixtureTree machine("machine");
    EXPECT_EQ(readMembership(machine.roots()).name, "OFFICE");
}

// An Active Directory machine joined with realmd: sssd.conf is for root only, but SSSD's
// public folder, krb5.conf with the machine's own key table and smb.conf are readable.
TEST(ProbesLinuxMembership, WhatAnOrdinaryUserCanRead) {
    // The second default_realm stands inside a block of [realms] and comes later, so a reader that
    // ignored sections could end up with NO.JP.
    const char* krb5 =
        "[libdefaults]\n  default_realm = EXAMPLE.JP\n  dns_lookup_realm = false\n"
        "[realms]\n  OTHER.JP = {\n    default_realm = NO.JP\n  }\n";
    // kdcinfo and keytab say whether those files exist. krb5.conf counts with a key table beside
    // it, since the file alone can be set up on a machine that has not joined. The short name is
    // taken from smb.conf when its realm is the same, ignoring case: example.jp matches
    // EXAMPLE.JP, OTHER.JP does not.
    const struct {
        const char* name;
        const char* smb;
        bool kdcinfo;
        const char* krb5conf;
        bool keytab;
        const char16_t* kind;
        const char16_t* text;
    } cases[] = {
        {"SSSD's public kdcinfo", "[global]\nworkgroup = WORKGROUP\n", true, nullptr, false,
         u"ドメイン", u"EXAMPLE.JP"},
        {"krb5.conf with the machine's key table", nullptr, false, krb5, true, u"ドメイン",
         u"EXAMPLE.JP"},
        {"krb5.conf alone is no membership", "[global]\nworkgroup = WORKGROUP\n", false, krb5,
         false, u"ワークグループ", u"WORKGROUP"},
        {"the short name from smb.conf of the same realm",
         "[global]\nworkgroup = EXAMPLE\nrealm = example.jp\n", true, krb5, true, u"ドメイン",
         u"EXAMPLE"},
        {"smb.conf of another realm gives no short name",
         "[global]\nworkgroup = OTHER\nrealm = OTHER.JP\n", true, nullptr, false, u"ドメイン",
         u"EXAMPLE.JP"},
        {"default_realm outside [libdefaults] does not count", nullptr, false,
         "[realms]\ndefault_realm = NO.JP\n", true, u"不明", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        if (c.smb != nullptr) tree.write("etc/samba/smb.conf", c.smb);
        // The realm is read from the end of the file name, EXAMPLE.JP; the address inside is not
        // part of the result.
        if (c.kdcinfo) tree.write("var/lib/sss/pubconf/kdcinfo.EXAMPLE.JP", "192.168.0.5\n");
        if (c.krb5conf != nullptr) tree.write("etc/krb5.conf", c.krb5conf);
        // Two bytes are enough here for the key table to count.
        if (c.keytab) tree.write("etc/krb5.keytab", std::string("\x05\x02", 2));
        clsSystem system = probesOn(tree);
        std::u16string kind, name = u"(caller)";
        system.MicrosoftNetworkInfo(kind, name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.text);
    }
}

TEST(ProbesLinuxVolume, SerialsFromUuids) {
    // A UUID gives its first 8 hex digits, a FAT id both halves without the hyphen, and an NTFS id
    // its last 8. Too few digits, or a character that is no hex digit, gives no serial, which is
    // not the same as a serial of 0.
    EXPECT_EQ(serialFromUuid("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809", "ext4"), 0x1A2B3C4Du);
    EXPECT_EQ(serialFromUuid("ABCD-1234", "vfat"), 0xABCD1234u);
    EXPECT_EQ(serialFromUuid("0123456789ABCDEF", "ntfs"), 0x89ABCDEFu);  // the low half
    EXPECT_EQ(serialFromUuid("1234", "vfat"), std::nullopt);
    EXPECT_EQ(serialFromUuid("", "ext4"), std::nullopt);
    EXPECT_EQ(serialFromUuid("zz2b3c4d", "ext4"), std::nullopt);
}

TEST(ProbesLinuxVolume, LabelAndSerialOfAMountedImage) {
    // Either folder may hold the tool, depending on the distribution; without it there is no image
    // to read, and the test is skipped.
    const char* mkfs = "/usr/sbin/mkfs.ext4";
    if (!std::filesystem::exists(mkfs)) mkfs = "/sbin/mkfs.ext4";
    if (!std::filesystem::exists(mkfs)) GTEST_SKIP() << "mkfs.ext4 is not installed";
    FixtureTree tree;
    const std::string labelled = tree.path() + "/labelled.img";
    const std::string plain = tree.path() + "/plain.img";
    // Both images get the same UUID, so their serials agree and the label is what sets them apart.
    for (const auto& [image, label] :
         {std::pair{labelled, std::string("-L 'ボリューム'")}, std::pair{plain, std::string()}}) {
        const std::string command = std::string(mkfs) +
                                    " -q -F -U 1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809 " + label +
                                    " '" + image + "' 1M >/dev/null 2>&1";
        // A failed mkfs ends the test here, so that a missing image is not taken for a wrong
        // answer of the probes.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Mount points as the kernel writes them: a blank is \040.
    tree.write("proc/self/mountinfo",
               "28 1 0:26 / / rw,relatime - overlay overlay rw\n"
               "60 28 7:0 / /media/my\\040data rw - ext4 " +
                   labelled +
                   " rw\n"
                   "61 28 7:1 / /mnt/plain rw - ext4 " +
                   plain +
                   " rw\n"
                   "62 28 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n");
    // The images are not mounted. The table names the image file as the source, and the probes
    // read label and serial out of it.
    clsSystem system = probesOn(tree);
    // The two kinds of nothing differ: a mount with no label is "NoName", while a path that is no
    // mount point gives an empty label. The serial of a path without a readable device is
    // 0000-0000 either way. A slash at the end of the root makes no difference.
    const struct {
        const char16_t* root;
        const char16_t* serial;
        const char16_t* label;
    } cases[] = {
        {u"/media/my data/", u"1A2B-3C4D", u"ボリューム"},
        {u"/media/my data", u"1A2B-3C4D", u"ボリューム"},
        {u"/mnt/plain", u"1A2B-3C4D", u"NoName"},
        {u"/mnt/ram", u"0000-0000", u"NoName"},  // mounted, but no device to read
        {u"/", u"0000-0000", u"NoName"},         // an overlay: no device, no label
        {u"/mnt/nothing", u"0000-0000", u""},    // not a mount point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system.SerialNumber(c.root), c.serial)
            << QString::fromStdU16String(c.root).toStdString();
        EXPECT_EQ(system.VolumeLabel(c.root), c.label)
            << QString::fromStdU16String(c.root).toStdString();
    }
}

TEST(ProbesLinuxVolume, UdevLinksWhenTheDeviceCannotBeRead) {
    FixtureTree tree;
    // A device node the prober cannot open (here a folder), and udev's links to it.
    std::filesystem::create_directories(tree.path() + "/dev/sdz1");
    std::filesystem::create_directories(tree.path() + "/dev/disk/by-uuid");
    std::filesystem::create_directories(tree.path() + "/dev/disk/by-label");
    // From dev/disk/by-uuid two steps up is dev, so the link ends at dev/sdz1, and the link's own
    // name is the id. The prober has to find the link by where it leads.
    std::filesystem::create_directory_symlink("../../sdz1",
                                              tree.path() + "/dev/disk/by-uuid/1234-ABCD");
    // udev writes a blank in a label as \x20, in hex, where the mount table uses octal; the
    // expected text has the blank back.
    std::filesystem::create_directory_symlink("../../sdz1",
                                              tree.path() + "/dev/disk/by-label/My\\x20Disk");
    // A second device that no link points to, to show that the links of sdz1 are not given to it.
    std::filesystem::create_directories(tree.path() + "/dev/sdz2");
    // "/dev/root" names no node: the device number leads to it.
    tree.write("sys/dev/block/8:1/uevent", "MAJOR=8\nMINOR=1\nDEVNAME=sdz1\nDEVTYPE=partition\n");
    // For / the way is 8:1, the uevent file with DEVNAME=sdz1, dev/sdz1, and the links to it.
    // /boot names its node directly and needs no uevent file.
    tree.write("proc/self/mountinfo",
               "28 1 8:1 / / rw - vfat /dev/root rw\n"
               "29 28 8:2 / /boot rw - vfat " +
                   tree.path() + "/dev/sdz2 rw\n");
    clsSystem system = probesOn(tree);
    EXPECT_EQ(system.SerialNumber(u"/"), u"1234-ABCD");
    EXPECT_EQ(system.VolumeLabel(u"/"), u"My Disk");
    EXPECT_EQ(system.SerialNumber(u"/boot"), u"0000-0000");  // no link names it
    EXPECT_EQ(system.VolumeLabel(u"/boot"), u"NoName");
}

// NTFS keeps a 64-bit serial, of which the platform shows the low half. Read through the
// udev links, the file system type is the mount's own.
TEST(ProbesLinuxVolume, NtfsSerialThroughTheUdevLinks) {
    // fuseblk does not tell the file system, so the form of the id decides: 16 hex digits are cut
    // to the last 8 as for NTFS, while 1234-ABCD is used whole.
    const struct {
        const char* fileSystem;
        const char* uuid;
        const char16_t* serial;
    } cases[] = {
        {"ntfs", "0123456789ABCDEF", u"89AB-CDEF"},
        {"ntfs3", "0123456789ABCDEF", u"89AB-CDEF"},
        {"fuseblk", "0123456789ABCDEF", u"89AB-CDEF"},  // ntfs-3g
        {"fuseblk", "1234-ABCD", u"1234-ABCD"},         // exfat-fuse
        {"vfat", "1234-ABCD", u"1234-ABCD"},
        {"ext4", "1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809", u"1A2B-3C4D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fileSystem) + " " + c.uuid);
        // A new tree each time; the link of the last case would also lead to sdz1 and could be
        // found first.
        FixtureTree tree;
        std::filesystem::create_directories(tree.path() + "/dev/sdz1");
        std::filesystem::create_directories(tree.path() + "/dev/disk/by-uuid");
        std::filesystem::create_directory_symlink("../../sdz1",
                                                  tree.path() + "/dev/disk/by-uuid/" + c.uuid);
        tree.write("proc/self/mountinfo", std::string("30 1 8:1 / /media/win rw - ") +
                                              c.fileSystem + " " + tree.path() + "/dev/sdz1 rw\n");
        clsSystem system = probesOn(tree);
        EXPECT_EQ(system.SerialNumber(u"/media/win"), c.serial);
    }
}

namespace {
// Runs `probe` in a child process with a mount namespace of its own, in which `image` is
// mounted at `folder`; returns what the child wrote, or nullopt when this machine does not
// let the test mount (no privilege, no loop devices).
std::optional<std::string> withImageMounted(const std::string& image, const std::string& folder,
                                            const std::function<std::string()>& probe) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    // The child mounts and probes, so the mount is gone with its namespace when it exits and
    // nothing has to be unmounted here.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Order matters: the mounts are made private after the namespace is split off, so the
        // change stays in the child, and before the image is mounted, since a shared mount would
        // show up outside too.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(2);
        }
        const std::string command =
            "mount -o loop,ro '" + image + "' '" + folder + "' >/dev/null 2>&1";
        // _exit ends the child at once, without exit handlers. Returning from here instead would
        // run the rest of the test a second time and delete the tree the parent still uses.
        if (std::system(command.c_str()) != 0) ::_exit(2);
        const std::string answer = probe();
        if (::write(out[1], answer.data(), answer.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(out[1]);
    // The parent's write end is closed before this point; while it is open, read would not see the
    // end of the data. Reading comes before waitpid, as a child with more to say than the pipe
    // holds would wait for a reader.
    std::string answer;
    char chunk[256];
    ssize_t n = 0;
    while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) answer.append(chunk, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Codes 2 and 3, or an end by a signal, mean no answer. An empty string is different: the
    // probe ran and had nothing to say.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}
}  // namespace

// A mounted volume whose device cannot be read takes its label from the file system
// itself (FS_IOC_GETFSLABEL on the mount point); a formatted volume without one is "NoName".
TEST(ProbesLinuxVolume, LabelFromTheMountPointWhenTheDeviceCannotBeRead) {
    const char* mkfs = "/usr/sbin/mkfs.ext4";
    if (!std::filesystem::exists(mkfs)) mkfs = "/sbin/mkfs.ext4";
    if (!std::filesystem::exists(mkfs)) GTEST_SKIP() << "mkfs.ext4 is not installed";
    FixtureTree tree;
    const struct {
        const char* name;
        const char* mkfsLabel;
        const char16_t* label;
    } cases[] = {
        {"labelled", "-L 'ボリューム'", u"ボリューム"},
        {"formatted without a label", "", u"NoName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = tree.path() + "/" + c.name + ".img";
        const std::string folder = tree.path() + "/mnt";
        // Used as the mount point for both images. The mounts are made in the children, so the
        // folder is free again for the second case, and creating it twice is no error.
        std::filesystem::create_directories(folder);
        const std::string command =
            std::string(mkfs) + " -q -F " + c.mkfsLabel + " '" + image + "' 1M >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The mount's device is one this process cannot open, and no udev link names it.
        tree.write("proc/self/mountinfo",
                   "28 1 7:99 / " + folder + " ro - ext4 /dev/nonexistent-loop ro\n");
        // Runs in the child, where the image is mounted for real. The probe still finds the mount
        // through the fixture's table, so that has to be written before the fork and name the same
        // folder. The label goes back through the pipe as UTF-8.
        const auto answer = withImageMounted(image, folder, [&] {
            clsSystem system = probesOn(tree);
            return QString::fromStdU16String(
                       system.VolumeLabel(QString::fromStdString(folder).toStdU16String()))
                .toStdString();
        });
        // Skips instead of failing: mounting takes privilege and a loop device, and their absence
        // says nothing about the probe.
        if (!answer) GTEST_SKIP() << "this machine does not let the test mount an image";
        EXPECT_EQ(*answer, QString::fromStdU16String(c.label).toStdString());
    }
    // Not a block device (tmpfs, a network share): nothing to ask, "NoName".
    tree.write("proc/self/mountinfo", "28 1 0:40 / " + tree.path() + " rw - tmpfs tmpfs rw\n");
    // The mount table alone makes this folder a mount point; without its entry the label would be
    // the empty text and not "NoName".
    clsSystem system = probesOn(tree);
    EXPECT_EQ(system.VolumeLabel(QString::fromStdString(tree.path()).toStdU16String()), u"NoName");
}
