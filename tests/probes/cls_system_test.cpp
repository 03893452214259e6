// SPDX-License-Identifier: MIT
// clsSystem over a scripted platform: what each probe makes of the platform's answers.
#include "probes/cls_system.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tansaku::probes;
namespace win = tansaku::win;

namespace {
// Stands in for the operating system. A test sets the fields, a probe calls the overrides, and
// these hand the fields back. The counters and lastRoot go the other way and record what the probe
// asked. Answers can be changed between two probes of the same clsSystem.
class ScriptedPlatform : public SystemPlatform {
  public:
    int versionResult = 1;
    win::OSVERSIONINFOA version;
    win::SYSTEM_INFO system;
    win::MEMORYSTATUS memory;
    std::uint64_t ticks = 0;
    int width = 1024, height = 768;
    int keyboardType = 7, functionKeys = 12;
    std::optional<std::uint32_t> mhz;
    // An empty optional makes the matching call fail with 0. An empty string ends in 0 as well,
    // since its length is 0.
    std::optional<std::string> tempPath, systemPath, windowsPath, computer, user;
    PrinterAnswer printer;
    std::string lastRoot;
    // Left empty, the volume call fails and the caller's number is not touched.
    std::optional<std::uint32_t> serial;
    // Has three states that the probe must tell apart: no answer, an answer with an empty label,
    // and a label.
    std::optional<std::string> label;
    AdaptersAnswer adapters;
    NetworkParamsAnswer params;
    PrimaryDomainAnswer domain;
    ProcessorIdentity identity;
    int versionCalls = 0, mhzCalls = 0;

    // Win32 wants the size field filled in before the call: five fields of 4 bytes and 128
    // characters make 148. The check comes before the copy because the copy overwrites that field.
    int GetVersionExA(win::OSVERSIONINFOA& record) override {
        ++versionCalls;
        EXPECT_EQ(record.dwOSVersionInfoSize, 148u);
        // Copied even when versionResult reports failure, so a probe that ignored the result would
        // show a version and be caught.
        record = version;
        return versionResult;
    }
    void GetSystemInfo(win::SYSTEM_INFO& record) override { record = system; }
    void GlobalMemoryStatus(win::MEMORYSTATUS& record) override { record = memory; }
    std::uint64_t GetTickCount64() override { return ticks; }
    int GetSystemMetrics(int index) override { return index == 0 ? width : height; }
    int GetKeyboardType(int flag) override { return flag == 0 ? keyboardType : functionKeys; }
    std::optional<std::uint32_t> ProcessorMHz() override {
        ++mhzCalls;
        return mhz;
    }
    ProcessorIdentity ProcessorNames() override { return identity; }
    // Keeps the Win32 rule for directory calls: 0 for failure, the length without the NUL when the
    // text fits, and the needed size with the NUL when it does not. With a buffer of 50, 49
    // characters return 49, while 50 characters return 51 and leave the buffer as it was.
    static std::uint32_t fill(const std::optional<std::string>& text, char* buffer,
                              std::uint32_t size) {
        if (!text) return 0;
        if (text->size() + 1 > size) return static_cast<std::uint32_t>(text->size() + 1);
        std::memcpy(buffer, text->c_str(), text->size() + 1);
        return static_cast<std::uint32_t>(text->size());
    }
    // Takes the size before the buffer, the reverse of the two calls below, as Win32 does.
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override {
        return fill(tempPath, buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        return fill(systemPath, buffer, size);
    }
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
        return fill(windowsPath, buffer, size);
    }
    int GetComputerNameA(char* buffer, std::uint32_t* size) override {
        const auto n = fill(computer, buffer, *size);
        // A name that does not fit makes fill return more than the size, so the upper bound turns
        // it into a failure: 50 characters give 51, which is not below 50.
        return n > 0 && n < *size ? 1 : 0;
    }
    int GetUserNameA(char* buffer, std::uint32_t* size) override {
        const auto n = fill(user, buffer, *size);
        return n > 0 && n < *size ? 1 : 0;
    }
    PrinterAnswer DefaultPrinter() override { return printer; }
    int GetVolumeInformationA(const std::string& root, std::uint32_t* value) override {
        lastRoot = root;
        if (!serial) return 0;
        *value = *serial;
        return 1;
    }
    std::optional<std::string> VolumeLabelEntry(const std::string& root) override {
        lastRoot = root;
        return label;
    }
    AdaptersAnswer GetAdaptersInfo() override { return adapters; }
    NetworkParamsAnswer GetNetworkParams() override { return params; }
    PrimaryDomainAnswer QueryPrimaryDomain() override { return domain; }
};

// Joins a clsSystem to the script underneath it. The system owns the platform, and the plain
// pointer lets the test go on changing answers for as long as the system lives.
struct Probes {
    ScriptedPlatform* platform;
    clsSystem system;
    Probes() : Probes(std::make_unique<ScriptedPlatform>()) {}
    // The pointer is taken before the move. Members are initialized in the order of their
    // declaration, so platform has to stay declared above system, or it would be read from an
    // emptied unique_ptr.
    explicit Probes(std::unique_ptr<ScriptedPlatform> p)
        : platform(p.get()), system(std::move(p)) {}
};
}  // namespace

TEST(ProbesClsSystem, DirectoriesFollowTheBufferRules) {
    Probes p;
    p.platform->tempPath = "C:\\WINDOWS\\TEMP\\";
    p.platform->windowsPath = "C:\\WINDOWS";
    p.platform->systemPath = std::string(49, 'x');  // just fits the first buffer of 50
    EXPECT_EQ(p.system.TempDir(), u"C:\\WINDOWS\\TEMP\\");
    EXPECT_EQ(p.system.WinDir(), u"C:\\WINDOWS\\");
    EXPECT_EQ(p.system.SystemDir(), std::u16string(49, u'x') + u"\\");
    // A failed call gives an empty text with no separator, unlike a path that never fits.
    p.platform->tempPath.reset();
    EXPECT_EQ(p.system.TempDir(), u"");
}

// A temporary folder under a long user profile does not fit 50 bytes: the probe asks
// again with the size the platform names and shows the whole path.
TEST(ProbesClsSystem, DirectoriesLongerThanTheFirstBufferAreReadWhole) {
    const std::string longTemp = "C:\\Users\\yamada.taro.0123456789\\AppData\\Local\\Temp\\";
    // 50 characters is the shortest path that misses the first buffer, as its NUL makes 51. The
    // profile path has 51 characters and already ends in a separator. The third has 302 and a
    // blank inside that must survive.
    const std::string cases[] = {std::string(50, 'x'), longTemp, std::string(300, 'y') + " z"};
    for (const std::string& path : cases) {
        Probes p;
        p.platform->tempPath = path;
        p.platform->systemPath = path;
        p.platform->windowsPath = path;
        std::u16string expected(path.begin(), path.end());
        if (expected.back() != u'\\') expected += u'\\';
        EXPECT_EQ(p.system.TempDir(), expected) << path;
        EXPECT_EQ(p.system.SystemDir(), expected) << path;
        EXPECT_EQ(p.system.WinDir(), expected) << path;
    }
}

// A platform that keeps asking for more than any path can need gets no endless loop.
TEST(ProbesClsSystem, DirectoryThatNeverFitsGivesTheSeparator) {
    // Answers each request with one byte more than it was offered, so no buffer is ever large
    // enough and only a limit in the probe can end the asking.
    class Growing : public ScriptedPlatform {
      public:
        std::uint32_t GetTempPathA(std::uint32_t size, char*) override { return size + 1; }
    };
    Probes p(std::make_unique<Growing>());
    EXPECT_EQ(p.system.TempDir(), u"\\");
}

TEST(ProbesClsSystem, NamesThatDoNotFitAreEmpty) {
    Probes p;
    p.platform->computer = "PC01";
    // 50 characters and the NUL need 51 bytes. Unlike a directory, a user name that does not fit
    // is given up, not read again with more room.
    p.platform->user = std::string(50, 'u');
    EXPECT_EQ(p.system.ComputerName(), u"PC01");
    EXPECT_EQ(p.system.UserName(), u"");
    p.platform->user = "taro";
    EXPECT_EQ(p.system.UserName(), u"taro");
}

TEST(ProbesClsSystem, FunctionKeysOutsideAByteAreAnError) {
    // Covers both ends of a byte and the values just outside. Plain narrowing would turn 256 into
    // 0 and -1 into 255, both of which look like real answers.
    const std::pair<int, std::optional<std::uint8_t>> cases[] = {
        {12, 12}, {0, 0}, {255, 255}, {256, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [keys, expected] : cases) {
        Probes p;
        p.platform->functionKeys = keys;
        EXPECT_EQ(p.system.FunctionKeys(), expected) << keys;
    }
    Probes p;
    // A type outside the keyboard table gives an empty text.
    p.platform->keyboardType = 9;
    EXPECT_EQ(p.system.KeyboardType(), u"");
}

// Types of the table keep both tables; any other goes by the processor's own name and
// its maker's family.
TEST(ProbesClsSystem, ProcessorsLaterThanTheTablesGoByTheirOwnNames) {
    struct Case {
        const char* name;
        // The values are, in order, the processor mask, the count, the type, the level and the
        // revision. The type picks the table entry, and the level becomes the family number.
        win::SYSTEM_INFO system;
        ProcessorIdentity identity;
        const char16_t* type;
        const char16_t* level;
    } cases[] = {
        {"AMD family 23, 64-bit",
         {0xFF, 8, 8664, 23, 0x7100},
         {"AMD Ryzen 7 3700X 8-Core Processor", "AMD"},
         u"AMD Ryzen 7 3700X 8-Core Processor",
         u"AMD Family 23"},
        {"a modern Intel",
         {0xFF, 8, 8664, 6, 0x9E0A},
         {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Intel"},
         u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
         u"Intel Family 6"},
        {"ARM", {0x0F, 4, 0, 8, 0}, {"ARM Cortex-A72", "ARM"}, u"ARM Cortex-A72", u"ARM Family 8"},
        {"no name at all: the type is left as it was",
         {0x1, 1, 0, 0, 0},
         {"", ""},
         u"(caller)",
         u"Family 0"},
        {"a Pentium keeps both tables",
         {0x1, 1, 586, 5, 0x0203},
         {"Genuine Intel Pentium", "Intel"},
         u"Pentium",
         u"Intel Pentium"},
        {"a 486 keeps both tables", {0x1, 1, 486, 4, 0}, {"", ""}, u"486", u"Intel 80486"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probes p;
        p.platform->system = c.system;
        p.platform->identity = c.identity;
        // The type starts with a marker, so the row without a name can show that the probe wrote
        // nothing to it.
        std::u16string type = u"(caller)", level, revision, speed;
        std::int32_t count = 0, mask = 0;
        p.system.SystemInfo(type, level, revision, speed, count, mask);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(level, c.level);
    }
}

TEST(ProbesClsSystem, SystemInfoTexts) {
    Probes p;
    // The revision packs two bytes: 0x0801 is model 8 and stepping 1.
    p.platform->system = {0x0F, 4, 8664, 6, 0x0801};
    std::u16string type = u"(caller)", level, revision, speed = u"(caller)";
    std::int32_t count = 0, mask = 0;
    p.system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(type, u"(caller)");  // not in the table, and the platform names none
    EXPECT_EQ(level, u"Family 6");
    EXPECT_EQ(revision, u"x86 Family 6 Model 8 Stepping 1");
    EXPECT_EQ(speed, u"");  // no clock: empty, never "0 MHz"
    EXPECT_EQ(count, 4);
    EXPECT_EQ(mask, 0x0F);

    p.platform->system = {0xFFFFFFFF, 32, 586, 5, 0x0203};
    // The second call reuses the same variables, so it also shows that texts from the first one
    // are replaced once the platform has an answer.
    p.platform->mhz = 2400;
    p.system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(type, u"Pentium");
    EXPECT_EQ(speed, u"2400 MHz");
    EXPECT_EQ(mask, -1);  // the bit pattern of the mask
}

TEST(ProbesClsSystem, LargeCountsComeThroughUnwrapped) {
    Probes p;
    // The 64-bit type matters here: 64 * gib is 2^36 and would not fit a 32-bit product.
    const std::uint64_t gib = std::uint64_t{1} << 30;
    p.platform->memory.dwMemoryLoad = 100;
    p.platform->memory.ullTotalPhys = 64 * gib;
    p.platform->memory.ullAvailPhys = 3 * gib;
    p.platform->memory.ullTotalPageFile = 8 * gib;
    // One byte below a round number, so rounding to larger units on the way would show.
    p.platform->memory.ullAvailPageFile = 8 * gib - 1;
    p.platform->memory.ullTotalVirtual = std::uint64_t{1} << 47;
    p.platform->memory.ullAvailVirtual = (std::uint64_t{1} << 47) - gib;
    std::uint8_t load = 0;
    std::uint64_t tp, ap, tpf, apf, tv, av;
    p.system.MemoryInfo(load, tp, ap, tpf, apf, tv, av);
    EXPECT_EQ(load, 100);
    EXPECT_EQ(tp, 64 * gib);
    EXPECT_EQ(ap, 3 * gib);
    EXPECT_EQ(tpf, 8 * gib);
    EXPECT_EQ(apf, 8 * gib - 1);
    EXPECT_EQ(tv, std::uint64_t{1} << 47);
    EXPECT_EQ(av, (std::uint64_t{1} << 47) - gib);

    // The suffix makes the whole product 64-bit. It comes to 5,184,000,000, above 2^32 =
    // 4,294,967,296, where a 32-bit counter would have wrapped.
    p.platform->ticks = 60ull * 24 * 3600 * 1000;  // 60 days: past 2^31 and 2^32 ms
    EXPECT_EQ(p.system.TickCount(), 5184000000ull);
}

TEST(ProbesClsSystem, VersionProbesAskOnce) {
    Probes p;
    p.platform->version.dwPlatformId = 2;
    p.platform->version.dwMajorVersion = 5;
    p.platform->version.dwMinorVersion = 1;
    std::int16_t major = 0, minor = 0;
    std::u16string platform, build;
    p.system.WinVer(major, minor, platform, build);
    EXPECT_EQ(platform, u"Windows 2000");
    // The service-pack field comes through at its full width of 128 characters, so an empty field
    // gives 128 NULs and not an empty text.
    EXPECT_EQ(build, std::u16string(128, u'\0'));
    p.system.WinVer_Original(major, minor, platform, build);
    EXPECT_EQ(platform, u"Windows NT/2000");
    EXPECT_TRUE(p.system.IsWin2000());
    EXPECT_FALSE(p.system.IsWinNT4());
    // Four probes have run, each with one call of its own. No answer is kept from one probe to the
    // next.
    EXPECT_EQ(p.platform->versionCalls, 4);

    // The record still says 5.1 on platform 2, so the checks below show that the result of the
    // call goes before the record. The version and name are cleared, while build keeps what the
    // caller had.
    p.platform->versionResult = 0;
    build = u"kept";
    p.system.WinVer(major, minor, platform, build);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(platform, u"");
    EXPECT_EQ(build, u"kept");
    EXPECT_FALSE(p.system.IsWin2000());
}

TEST(ProbesClsSystem, ScreenPrinterAndVolume) {
    Probes p;
    std::u16string resolution;
    p.system.ScreenInfo(resolution);
    EXPECT_EQ(resolution, u"1024*768");

    p.platform->printer.error = "no default";
    const DefaultPrinterResult none = p.system.DefaultPrinter();
    EXPECT_FALSE(none.name.has_value());
    EXPECT_EQ(none.error, u"no default");
    // The platform speaks code page 932, two bytes for each of these characters, and the probe
    // turns that into UTF-16.
    p.platform->printer.name = "\x83\x76\x83\x8A\x83\x93\x83\x5E";  // プリンタ
    EXPECT_EQ(p.system.DefaultPrinter().name, u"プリンタ");

    // Shown as two halves of four hex digits, the high 16 bits first. A failed call reads as zero
    // in the same shape.
    p.platform->serial = 0x1A2B3C4D;
    EXPECT_EQ(p.system.SerialNumber(u"/ドライブ"), u"1A2B-3C4D");
    EXPECT_EQ(p.platform->lastRoot,
              "/\x83\x68\x83\x89\x83\x43\x83\x75");  // the root in code page 932
    p.platform->serial.reset();
    EXPECT_EQ(p.system.SerialNumber(u"/"), u"0000-0000");

    // A volume without a label is "NoName", while a volume that gives no answer is an empty text.
    p.platform->label = "";
    EXPECT_EQ(p.system.VolumeLabel(u"/"), u"NoName");
    p.platform->label = "DATA";
    EXPECT_EQ(p.system.VolumeLabel(u"/"), u"DATA");
    p.platform->label.reset();
    EXPECT_EQ(p.system.VolumeLabel(u"/media/cdrom"), u"");
}

TEST(ProbesClsSystem, NetworkInfoWithoutAdaptersStillReportsParameters) {
    Probes p;
    p.platform->adapters.sizeResult = win::kErrorNoData;
    // For the size question, "buffer too small" is the good answer: it means there is something to
    // fetch. The adapter question above gets "no data", so the two parts can be seen to run apart.
    p.platform->params.sizeResult = win::kErrorBufferOverflow;
    std::strcpy(p.platform->params.info.HostName.data(), "pc01");
    std::strcpy(p.platform->params.info.DnsServerList.IpAddress.data(), "192.168.0.1");
    std::u16string t[13];
    for (auto& s : t) s = u"";
    // Marks the address text. With no adapter the failure sentence goes to the first text alone
    // and this one must stay.
    t[2] = u"(caller)";
    p.system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                         t[12]);
    EXPECT_EQ(t[0], u"アダプタ情報が存在しません！");
    EXPECT_EQ(t[2], u"(caller)");
    EXPECT_EQ(t[5], u"192.168.0.1");
    EXPECT_EQ(t[6], u"pc01");
}

TEST(ProbesClsSystem, MembershipFailureIsUnknown) {
    Probes p;
    // A negative status is a failure. The kind becomes the word for unknown, and the old name is
    // cleared so that it cannot pass for a current one.
    p.platform->domain.openStatus = -1;
    std::u16string kind, name = u"old";
    p.system.MicrosoftNetworkInfo(kind, name);
    EXPECT_EQ(kind, u"不明");
    EXPECT_EQ(name, u"");
}
