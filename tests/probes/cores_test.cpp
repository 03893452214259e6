// SPDX-License-Identifier: MIT
// Tables for the pure conversions of the probes: no platform underneath.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "probes/bas_microsoft_network.h"
#include "probes/bas_network_info.h"
#include "probes/hardware_texts.h"
#include "probes/name_buffers.h"
#include "probes/version_names.h"

using namespace tansaku::probes;
namespace win = tansaku::win;

namespace {
// Writes a C string into a fixed field the way the platform leaves it, with NULs up to the end.
// The fill comes first so that a shorter text leaves no rest of a longer one. The text must fit
// the field, since the copy does not check.
template <std::size_t N>
void put(std::array<char, N>& field, const char* text) {
    field.fill('\0');
    std::memcpy(field.data(), text, std::strlen(text));
}

// Builds a record from the numbers a test is about. The build number and service pack have
// defaults because the name tables mostly do without them.
win::OSVERSIONINFOA version(std::uint32_t platform, std::uint32_t major, std::uint32_t minor,
                            std::uint32_t build = 0, const char* servicePack = "") {
    win::OSVERSIONINFOA r;
    r.dwPlatformId = platform;
    r.dwMajorVersion = major;
    r.dwMinorVersion = minor;
    r.dwBuildNumber = build;
    put(r.szCSDVersion, servicePack);
    return r;
}

// The padding of a fixed field: a text of 14 characters in a field of 128 is followed by nuls(128
// - 14).
std::u16string nuls(std::size_t n) { return std::u16string(n, u'\0'); }
}  // namespace

// ---- version names ----------------------------------------------------------------

struct VersionCase {
    win::OSVERSIONINFOA record;
    // The name expected with PlatformNames::Fine, and below it the one with Coarse. "(caller)"
    // means that no entry fits and the text passed in must stay.
    const char16_t* fine;
    const char16_t* coarse;
};

TEST(ProbesVersion, PlatformNamesByTable) {
    // The rows sit on the edges of the tables. 1/5.0 still counts as Windows 98, 2/6.1 has no fine
    // name but keeps the coarse one, and platform 3 is unknown to both tables.
    const VersionCase cases[] = {
        {version(0, 3, 10), u"Windows 3.10", u"Windows 3.10"},
        {version(1, 4, 0), u"Windows 95", u"Windows 95/98"},
        {version(1, 4, 10), u"Windows 98", u"Windows 95/98"},
        {version(1, 4, 90), u"Windows Me", u"Windows 95/98"},
        {version(1, 5, 0), u"Windows 98", u"Windows 95/98"},
        {version(1, 3, 0), u"(caller)", u"Windows 95/98"},
        {version(2, 4, 0), u"Windows NT", u"Windows NT/2000"},
        {version(2, 5, 1), u"Windows 2000", u"Windows NT/2000"},
        {version(2, 6, 1), u"(caller)", u"Windows NT/2000"},
        // Windows 10 and 11 both report major 10; 11 begins with build 22000.
        {version(2, 10, 0, 19045), u"Windows 10", u"Windows NT/2000"},
        {version(2, 10, 0, 21999), u"Windows 10", u"Windows NT/2000"},
        {version(2, 10, 0, 22000), u"Windows 11", u"Windows NT/2000"},
        {version(2, 10, 0, 26100), u"Windows 11", u"Windows NT/2000"},
        {version(2, 11, 0, 30000), u"(caller)", u"Windows NT/2000"},
        {version(3, 4, 0), u"(caller)", u"(caller)"},
    };
    for (const auto& c : cases) {
        for (const auto names : {PlatformNames::Fine, PlatformNames::Coarse}) {
            // Starting from -1 shows that the numbers are written even where the name is left
            // alone.
            std::int16_t major = -1, minor = -1;
            std::u16string platform = u"(caller)", build = u"(build)";
            // The first argument is the result of the version call. With 1 the record is read; the
            // failure test further down passes 0.
            applyVersionRecord(1, c.record, names, major, minor, platform, build);
            EXPECT_EQ(platform, names == PlatformNames::Fine ? c.fine : c.coarse)
                << c.record.dwPlatformId << " " << c.record.dwMajorVersion << "."
                << c.record.dwMinorVersion;
            EXPECT_EQ(major, static_cast<std::int16_t>(c.record.dwMajorVersion));
            EXPECT_EQ(minor, static_cast<std::int16_t>(c.record.dwMinorVersion));
        }
    }
}

TEST(ProbesVersion, BuildTexts) {
    // For the 95 family the text is the build over 256, rounded, then a point, 256 if bit 8 is
    // set, and 950. After it come the padded service pack and the build in full. A zero part
    // prints as nothing: 127 / 256 rounds to 0 and gives ".950", while 128 / 256 is exactly one
    // half and rounds up to "1.950".
    struct Case {
        win::OSVERSIONINFOA record;
        std::u16string build;
    } cases[] = {
        // NT family: the full service-pack field, NUL characters included.
        {version(2, 5, 1, 2600, "Service Pack 2"), u"Service Pack 2" + nuls(128 - 14)},
        {version(2, 6, 1, 44, "Debian GNU/Linux 12 (bookworm)"),
         u"Debian GNU/Linux 12 (bookworm)" + nuls(128 - 30)},
        // 95 family: 1000/256 rounds to 4, bit 8 of 1000 is set.
        {version(1, 4, 10, 1000), u"4.256950" + nuls(128) + u"Build:1000"},
        {version(1, 4, 0, 127), u".950" + nuls(128) + u"Build:127"},
        {version(1, 4, 0, 128), u"1.950" + nuls(128) + u"Build:128"},
        {version(1, 4, 90, 0x045A0BB8, " A "), u"285196.256950 A " + nuls(125) + u"Build:73010104"},
        // The whole 32-bit build number, read as signed.
        {version(1, 4, 0, 0xFFFFFF00u), u"-1.256950" + nuls(128) + u"Build:-256"},
    };
    for (const auto& c : cases) {
        std::int16_t major = 0, minor = 0;
        // The marker separates a build text that was written from one that was left alone.
        std::u16string platform, build = u"untouched";
        applyVersionRecord(1, c.record, PlatformNames::Fine, major, minor, platform, build);
        EXPECT_EQ(build, c.build) << c.record.dwBuildNumber;
    }
    // Win32s leaves the build text alone.
    std::int16_t major = 0, minor = 0;
    std::u16string platform, build = u"untouched";
    // Build 99 is in the record, so it would show up in the text if platform 0 used it.
    applyVersionRecord(1, version(0, 3, 10, 99), PlatformNames::Fine, major, minor, platform,
                       build);
    EXPECT_EQ(build, u"untouched");
}

TEST(ProbesVersion, FailedCallClearsAllButBuild) {
    // Values that are neither zero nor those of the record, so that clearing can be told from
    // leaving alone and from copying.
    std::int16_t major = 7, minor = 7;
    std::u16string platform = u"x", build = u"kept";
    // Read with a good result, this record would give Windows 2000 and a build text. The result of
    // 0 must win over it.
    applyVersionRecord(0, version(2, 5, 0, 0, "SP"), PlatformNames::Fine, major, minor, platform,
                       build);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(platform, u"");
    EXPECT_EQ(build, u"kept");
}

// A Linux record names its platform by the kernel's own name, keeps the padded
// PRETTY_NAME field as its build text and is never any Windows, whatever its version.
TEST(ProbesVersion, LinuxRecordsAreNoWindows) {
    // The pairs include 4.0, 4.10, 4.90, 5.0 and 5.1, which stand for Windows 95, 98, Me, NT 4 and
    // 2000 elsewhere in these tests. Only the platform id keeps a kernel with such a number apart
    // from them.
    for (const std::uint32_t major : {3u, 4u, 5u, 6u}) {
        for (const std::uint32_t minor : {0u, 1u, 10u, 19u, 90u}) {
            win::OSVERSIONINFOA r = version(win::VER_PLATFORM_LINUX, major, minor, 44,
                                            "Debian GNU/Linux 12 (bookworm)");
            // The kernel's name has a field of its own in the record, beside the service-pack
            // field that carries the distribution's name.
            put(r.szPlatformName, "Linux");
            SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
            for (const auto names : {PlatformNames::Fine, PlatformNames::Coarse}) {
                std::int16_t intMajor = 0, intMinor = 0;
                std::u16string platform = u"(caller)", build = u"(build)";
                applyVersionRecord(1, r, names, intMajor, intMinor, platform, build);
                EXPECT_EQ(platform, u"Linux");
                // The distribution's name has 30 characters, so 98 NULs follow. The field is kept
                // whole, as it is for the NT family.
                EXPECT_EQ(build, u"Debian GNU/Linux 12 (bookworm)" + nuls(128 - 30));
                EXPECT_EQ(intMajor, static_cast<std::int16_t>(major));
                EXPECT_EQ(intMinor, static_cast<std::int16_t>(minor));
            }
            // The 98 test matters most here: on Windows records its first clause accepts 4.10
            // without a look at the platform, and a Linux 4.10 must still be turned away.
            EXPECT_FALSE(isWin95(1, r));
            EXPECT_FALSE(isWin98(1, r));
            EXPECT_FALSE(isWinME(1, r));
            EXPECT_FALSE(isWinNT4(1, r));
            EXPECT_FALSE(isWin2000(1, r));
        }
    }
    // A Linux record whose source found no kernel name still names no Windows.
    std::int16_t intMajor = 0, intMinor = 0;
    std::u16string platform = u"(caller)", build;
    // The name field is left unset here, so the text has to come from the platform id alone.
    applyVersionRecord(1, version(win::VER_PLATFORM_LINUX, 5, 10), PlatformNames::Coarse, intMajor,
                       intMinor, platform, build);
    EXPECT_EQ(platform, u"Linux");
}

TEST(ProbesVersion, FiveTests) {
    struct Case {
        int result;
        win::OSVERSIONINFOA record;
        // The five answers do not exclude each other. 4.90 is both 98 and Me, and 4.10 on platform
        // 2 is both 98 and NT 4.
        bool is95, is98, isMe, isNt4, is2000;
    } cases[] = {
        {1, version(1, 4, 0), true, false, false, false, false},
        {1, version(1, 4, 10), false, true, false, false, false},
        {1, version(1, 4, 90), false, true, true, false, false},
        {1, version(1, 5, 0), false, true, false, false, false},
        // The first clause of the 98 test does not look at the platform.
        {1, version(2, 4, 10), false, true, false, true, false},
        {1, version(2, 4, 0), false, false, false, true, false},
        {1, version(2, 5, 0), false, false, false, false, true},
        {1, version(2, 5, 1), false, false, false, false, true},
        {1, version(2, 6, 1), false, false, false, false, false},
        // Only a result of exactly 1 counts.
        {0, version(1, 4, 0), false, false, false, false, false},
        {2, version(2, 5, 0), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.record.dwPlatformId) + " " + std::to_string(c.record.dwMajorVersion) +
            "." + std::to_string(c.record.dwMinorVersion) + " result " + std::to_string(c.result));
        // The tests take the call's result along with the record, so a failed call answers false
        // five times even if the record looks like Windows 95.
        EXPECT_EQ(isWin95(c.result, c.record), c.is95);
        EXPECT_EQ(isWin98(c.result, c.record), c.is98);
        EXPECT_EQ(isWinME(c.result, c.record), c.isMe);
        EXPECT_EQ(isWinNT4(c.result, c.record), c.isNt4);
        EXPECT_EQ(isWin2000(c.result, c.record), c.is2000);
    }
}

// ---- processor, keyboard, screen ---------------------------------------------------

TEST(ProbesHardware, KeyboardTypes) {
    // Type 0 has a text of its own for other keyboards, while numbers outside the table, 8 and -1,
    // give an empty text.
    const std::pair<int, const char16_t*> cases[] = {
        {0, u"その他のキーボード"},
        {1, u"IBM PC/XTまたは互換(83)キーボード"},
        {2, u"Olivetti ICO(102)キーボード"},
        {3, u"IBM PC/AT(84)キーボード"},
        {4, u"IBM 拡張(101 or 102)キーボード"},
        {5, u"Nokia 1050キーボード"},
        {6, u"Nokia 9140キーボード"},
        {7, u"日本語(106 or 109)キーボード"},
        {8, u""},
        {-1, u""},
    };
    for (const auto& [type, text] : cases) EXPECT_EQ(keyboardTypeText(type), text) << type;
}

TEST(ProbesHardware, ProcessorTables) {
    EXPECT_EQ(processorTypeText(386), u"386");
    EXPECT_EQ(processorTypeText(486), u"486");
    EXPECT_EQ(processorTypeText(586), u"Pentium");
    EXPECT_EQ(processorTypeText(4000), u"MIPS 4000");
    EXPECT_EQ(processorTypeText(21064), u"Alpha");
    // No value, as opposed to an empty text, tells the caller that the table has no entry, so
    // SystemInfo can go on to the processor's own name.
    EXPECT_EQ(processorTypeText(8664), std::nullopt);  // x86-64: not in the table
    EXPECT_EQ(processorTypeText(0), std::nullopt);

    // The level table has a last resort where the type table has none: 2 and 25 are not listed and
    // come out the same as 15.
    const std::pair<std::uint16_t, const char16_t*> levels[] = {
        {3, u"Intel 80386"},      {4, u"Intel 80486"},
        {5, u"Intel Pentium"},    {6, u"Intel Pentium Pro or Pentium II/III"},
        {15, u"Intel Pentium 4"}, {2, u"Intel Pentium 4"},
        {25, u"Intel Pentium 4"}};
    for (const auto& [level, text] : levels) EXPECT_EQ(processorLevelText(level), text) << level;

    // The revision is split into its high byte for the model and its low byte for the stepping,
    // both printed in decimal: 0xFFFF gives 255 and 255.
    EXPECT_EQ(processorRevisionText(6, 0x0801), u"x86 Family 6 Model 8 Stepping 1");
    EXPECT_EQ(processorRevisionText(15, 0x0003), u"x86 Family 15 Model 0 Stepping 3");
    EXPECT_EQ(processorRevisionText(25, 0xFFFF), u"x86 Family 25 Model 255 Stepping 255");
}

TEST(ProbesHardware, BytesOfSignedWords) {
    // The word is signed but its bytes are not: -1 must give 255 and 255, and 0x8000, the lowest
    // value, gives 128 and 0. A sign carried along in the shift would spoil the high byte.
    const struct {
        std::int16_t word;
        std::uint8_t hi, lo;
    } cases[] = {{0x0801, 8, 1},
                 {0, 0, 0},
                 {-1, 255, 255},
                 {static_cast<std::int16_t>(0x8000), 128, 0},
                 {0x00FF, 0, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(hiByte(c.word), c.hi) << c.word;
        EXPECT_EQ(loByte(c.word), c.lo) << c.word;
    }
}

TEST(ProbesHardware, ScreenAndSpeedTexts) {
    EXPECT_EQ(resolutionText(1024, 768), u"1024*768");
    // A size of zero is still printed, unlike a clock of zero, which gives an empty text.
    EXPECT_EQ(resolutionText(0, 0), u"0*0");
    EXPECT_EQ(processorSpeedText(2400), u"2400 MHz");
    EXPECT_EQ(processorSpeedText(0), u"");  // never "0 MHz"
}

// ---- directory, name and volume buffers --------------------------------------------

namespace {
// A 50-byte buffer as the platform leaves it: the answer, its NUL, then the blanks.
NameBuffer answered(const char* answer) {
    // Starting from blanks matters: what lies behind the NUL is not NULs, so a conversion that
    // read the whole buffer would show trailing spaces.
    NameBuffer buffer = blankNameBuffer();
    const std::size_t n = std::strlen(answer);
    std::memcpy(buffer.data(), answer, n);
    // An answer that fills the buffer leaves no room for a NUL and goes without one. It must not
    // be longer than the buffer, since the copy above does not check.
    if (n < buffer.size()) buffer[n] = '\0';
    return buffer;
}
}  // namespace

TEST(ProbesNames, DirectoryTexts) {
    struct Case {
        // What the platform call returned. It tells failure from success but is not the length of
        // the text: the first row says 12 for a path of 16 characters and the whole path is
        // expected, up to its NUL.
        std::uint32_t returned;
        NameBuffer buffer;
        // The separator is an argument, so the same rule serves both kinds of path: it is added
        // only where the text does not end in it.
        char16_t separator;
        const char16_t* text;
    } cases[] = {
        {12, answered("C:\\WINDOWS\\TEMP\\"), u'\\',
         u"C:\\WINDOWS\\TEMP\\"},                                // already ends in one
        {10, answered("C:\\WINDOWS"), u'\\', u"C:\\WINDOWS\\"},  // one appended
        {4, answered("/tmp"), u'/', u"/tmp/"},
        {9, answered("/my temp "), u'/', u"/my temp /"},  // blanks of the answer stay
        {0, answered("/tmp"), u'/', u""},                 // the call failed
        {60, blankNameBuffer(), u'\\', u"\\"},            // too long: the blanks alone
    };
    // The view covers the buffer to its full size, blanks behind the NUL included. Finding the end
    // of the text is left to directoryText.
    for (const auto& c : cases)
        EXPECT_EQ(directoryText(c.returned, std::string_view(c.buffer.data(), c.buffer.size()),
                                c.separator),
                  c.text);
}

TEST(ProbesNames, NameTexts) {
    EXPECT_EQ(nameText(1, answered("PC01")), u"PC01");
    // Blanks that belong to the name stay, in front and behind; only the filling after the NUL is
    // dropped.
    EXPECT_EQ(nameText(1, answered(" Taro Yamada ")), u" Taro Yamada ");
    EXPECT_EQ(nameText(0, answered("PC01")), u"");
    // A negative result is a failure like 0, so testing for "not zero" would not be enough.
    EXPECT_EQ(nameText(-1, answered("PC01")), u"");
    // Code page 932 text in the buffer: 山田 in Shift-JIS.
    EXPECT_EQ(nameText(1, answered("\x8E\x52\x93\x63")), u"山田");
}

TEST(ProbesNames, SerialAndLabelTexts) {
    EXPECT_EQ(serialNumberText(1, 0x1A2B3C4D), u"1A2B-3C4D");
    // Each half is padded to four digits: 0xABCD has nothing in its high half and gives
    // "0000-ABCD".
    EXPECT_EQ(serialNumberText(1, 0xABCD), u"0000-ABCD");
    EXPECT_EQ(serialNumberText(1, 0), u"0000-0000");
    // A failed call looks the same as a serial number of zero, so the text cannot tell them apart.
    EXPECT_EQ(serialNumberText(0, 0x1A2B3C4D), u"0000-0000");
    EXPECT_EQ(serialNumberText(1, 0xFFFFFFFF), u"FFFF-FFFF");

    EXPECT_EQ(volumeLabelText(std::u16string(u"DATA")), u"DATA");
    // The label ends at its first NUL, so six characters become four.
    EXPECT_EQ(volumeLabelText(std::u16string(u"DATA\0\0", 6)), u"DATA");
    // An empty label gets a name to show, while a missing one, on the next line, gives an empty
    // text.
    EXPECT_EQ(volumeLabelText(std::u16string()), u"NoName");
    EXPECT_EQ(volumeLabelText(std::nullopt), u"");
}

// ---- network adapters and parameters -----------------------------------------------

TEST(ProbesNetwork, AnsiFieldsAndMacAddresses) {
    // Fields of different widths go through the same conversion. The text ends at the first NUL,
    // and a field of nothing but NULs is empty.
    std::array<char, 16> field{};
    put(field, "192.168.0.1");
    EXPECT_EQ(AnsiBytesToText(field), u"192.168.0.1");
    field.fill('\0');
    EXPECT_EQ(AnsiBytesToText(field), u"");
    std::array<char, 132> description{};
    // Two bytes in code page 932 become one character, while the ASCII behind them goes through
    // unchanged.
    put(description, "\x93\xFA\x96\x7B LAN");  // 日本 LAN
    EXPECT_EQ(AnsiBytesToText(description), u"日本 LAN");

    // The field has room for 8 bytes and the length says how many count. With 6, the last two do
    // not show, and 0 gives an empty text without a dash.
    const std::array<std::uint8_t, 8> mac{0x00, 0x0C, 0x29, 0x0A, 0x1B, 0xFF, 0x12, 0x34};
    EXPECT_EQ(FormatMacAddress(mac, 6), u"00-0C-29-0A-1B-FF");
    EXPECT_EQ(FormatMacAddress(mac, 0), u"");
    EXPECT_EQ(FormatMacAddress(mac, 1), u"00");
    EXPECT_EQ(FormatMacAddress(mac, 8), u"00-0C-29-0A-1B-FF-12-34");
    EXPECT_EQ(FormatMacAddress(mac, 40), u"00-0C-29-0A-1B-FF-12-34");  // never past the field
}

TEST(ProbesNetwork, LeaseDates) {
    // Seconds since 1970, shown in UTC: 86400 is exactly one day later. The rows also take in a
    // leap day, a moment before 1970 and the first second that needs more than 32 bits.
    const std::pair<std::int64_t, const char16_t*> cases[] = {
        {0, u"1970/01/01 00:00:00"},
        {86400, u"1970/01/02 00:00:00"},
        {951782400, u"2000/02/29 00:00:00"},
        {1704998515, u"2024/01/11 18:41:55"},
        {2147483647, u"2038/01/19 03:14:07"},
        {2147483648, u"2038/01/19 03:14:08"},  // past the 32-bit limit
        {-1, u"1969/12/31 23:59:59"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(leaseDateText(seconds), text) << seconds;
}

namespace {
// Makes an adapter record with its fields filled in. Mask, gateway and first WINS address are the
// same for each, so a test can check them whichever adapter wins.
win::IP_ADAPTER_INFO adapter(const char* description, const char* ip, bool dhcp = false,
                             std::int64_t obtained = 0, std::int64_t expires = 0) {
    win::IP_ADAPTER_INFO a;
    put(a.Description, description);
    a.AddressLength = 6;
    // The last byte is the length of the description, 8 for "Ethernet".
    a.Address = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(std::strlen(description))};
    put(a.IpAddressList.IpAddress, ip);
    put(a.IpAddressList.IpMask, "255.255.255.0");
    put(a.GatewayList.IpAddress, "192.168.0.254");
    put(a.DhcpServer.IpAddress, dhcp ? "192.168.0.1" : "");
    put(a.PrimaryWinsServer.IpAddress, "192.168.0.5");
    put(a.SecondaryWinsServer.IpAddress, "");
    a.DhcpEnabled = dhcp ? 1 : 0;
    // The lease times are stored even with DHCP off, so a test can show that the flag decides and
    // not the presence of a time.
    a.LeaseObtained = obtained;
    a.LeaseExpires = expires;
    return a;
}

// Owns a chain of adapters the way a platform buffer does.
struct Chain {
    // The Next pointers lead into this vector's own storage. Adding a record after construction
    // could move the storage and leave them pointing at nothing.
    std::vector<win::IP_ADAPTER_INFO> records;
    explicit Chain(std::vector<win::IP_ADAPTER_INFO> r) : records(std::move(r)) {
        // Written as i + 1 < size because size - 1 would wrap around for an empty list. The last
        // record keeps its default Next and ends the chain.
        for (std::size_t i = 0; i + 1 < records.size(); ++i) records[i].Next = &records[i + 1];
    }
    // Gives the two results of a normal run: the size question says "buffer too small" and the
    // fill succeeds. The pointer is only lent, so the Chain has to outlive the answer.
    AdaptersAnswer answer() const {
        return {win::kErrorBufferOverflow, win::kErrorSuccess,
                records.empty() ? nullptr : &records[0]};
    }
};

// Puts the same marker in each of the thirteen texts. A text that still holds it afterwards was
// not written, which an empty start could not show.
NetworkTexts callerTexts() {
    NetworkTexts t;
    for (std::u16string* s :
         {&t.NetworkAdapter, &t.NetworkMACAddress, &t.NetworkIPAddress, &t.NetworkSubNetMasks,
          &t.NetworkDefaultGatewayAddress, &t.NetworkDNSAddress, &t.NetworkHostName,
          &t.NetworkDomainName, &t.NetworkDHCPAddress, &t.NetworkPrimaryWINSAddress,
          &t.NetworkSecondaryWINSAddress, &t.NetworkGetLease, &t.NetworkExpireLease}) {
        *s = u"(caller)";
    }
    return t;
}
}  // namespace

TEST(ProbesNetwork, TheLastAdapterNotNamedPppWins) {
    // The expected adapter is the last one whose description does not hold "PPP" in capitals.
    // Lease texts need two things: DHCP switched on and an address other than 0.0.0.0. The last
    // two rows each take one of them away.
    struct Case {
        const char* name;
        std::vector<win::IP_ADAPTER_INFO> adapters;
        const char16_t* adapter;
        const char16_t* ip;
        const char16_t* getLease;
    } cases[] = {
        {"ethernet then wireless",
         {adapter("Ethernet", "192.168.0.10"),
          adapter("Wireless", "192.168.0.20", true, 86400, 172800)},
         u"Wireless",
         u"192.168.0.20",
         u"1970/01/02 00:00:00"},
        {"ethernet then PPP",
         {adapter("Ethernet", "192.168.0.10", true, 86400, 0),
          adapter("PPP adapter ppp0", "10.0.0.1")},
         u"Ethernet",
         u"192.168.0.10",
         u"1970/01/02 00:00:00"},
        {"PPP test is case-sensitive",
         {adapter("Ethernet", "192.168.0.10"), adapter("ppp link", "10.0.0.1")},
         u"ppp link",
         u"10.0.0.1",
         u""},
        {"not connected: no lease texts even with DHCP",
         {adapter("Ethernet", "0.0.0.0", true, 86400, 172800)},
         u"Ethernet",
         u"0.0.0.0",
         u""},
        {"DHCP off: no lease texts",
         {adapter("Ethernet", "192.168.0.10", false, 86400, 0)},
         u"Ethernet",
         u"192.168.0.10",
         u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.adapters);
        std::vector<win::IP_ADAPTER_INFO> list;
        NetworkTexts texts = callerTexts();
        applyAdapters(chain.answer(), list, texts);
        // The list receives the whole chain, PPP records too; leaving them out concerns the texts
        // alone.
        EXPECT_EQ(list.size(), c.adapters.size());
        EXPECT_EQ(texts.NetworkAdapter, c.adapter);
        EXPECT_EQ(texts.NetworkIPAddress, c.ip);
        EXPECT_EQ(texts.NetworkGetLease, c.getLease);
        EXPECT_EQ(texts.NetworkSubNetMasks, u"255.255.255.0");
        EXPECT_EQ(texts.NetworkDefaultGatewayAddress, u"192.168.0.254");
        EXPECT_EQ(texts.NetworkPrimaryWINSAddress, u"192.168.0.5");
        // The empty address replaces the marker: an adapter that wins overwrites the text even
        // when it has nothing to put there.
        EXPECT_EQ(texts.NetworkSecondaryWINSAddress, u"");
        // The parameter part's outputs are not the adapter part's business.
        EXPECT_EQ(texts.NetworkDNSAddress, u"(caller)");
        EXPECT_EQ(texts.NetworkHostName, u"(caller)");
    }
}

TEST(ProbesNetwork, AllPppLeavesTheAdapterOutputs) {
    // Both records are passed over, so no adapter is left to write and the markers stay, lease
    // texts included.
    Chain chain({adapter("PPP one", "10.0.0.1"), adapter("PPP two", "10.0.0.2")});
    std::vector<win::IP_ADAPTER_INFO> list;
    NetworkTexts texts = callerTexts();
    applyAdapters(chain.answer(), list, texts);
    EXPECT_EQ(texts.NetworkAdapter, u"(caller)");
    EXPECT_EQ(texts.NetworkMACAddress, u"(caller)");
    EXPECT_EQ(texts.NetworkExpireLease, u"(caller)");
}

TEST(ProbesNetwork, AdapterFailureSentences) {
    struct Case {
        // The size question is looked at first. In the first three rows it picks the sentence even
        // though the fill result is 0. The fill counts only after a size result of 111.
        std::uint32_t sizeResult, fillResult;
        const char16_t* adapter;
    } cases[] = {
        {50, 0, u"このOSでは情報取得できません！"},
        {87, 0, u"情報取得に失敗しました！"},
        {232, 0, u"アダプタ情報が存在しません！"},
        {5, 0, u"(caller)"},     // anything else: nothing written
        {111, 87, u"(caller)"},  // the fill call failed: nothing written
    };
    Chain chain({adapter("Ethernet", "192.168.0.10")});
    for (const auto& c : cases) {
        // The records stay attached to the answer, so reading them in spite of the failure would
        // replace the address marker below.
        AdaptersAnswer answer = chain.answer();
        answer.sizeResult = c.sizeResult;
        answer.fillResult = c.fillResult;
        // Three records to start with, so the single one expected afterwards proves that the old
        // list was dropped.
        std::vector<win::IP_ADAPTER_INFO> list(3);
        NetworkTexts texts = callerTexts();
        applyAdapters(answer, list, texts);
        EXPECT_EQ(texts.NetworkAdapter, c.adapter) << c.sizeResult << "/" << c.fillResult;
        EXPECT_EQ(texts.NetworkIPAddress, u"(caller)");
        EXPECT_EQ(list.size(), 1u);  // emptied to one blank record
    }
}

TEST(ProbesNetwork, ParameterPart) {
    // The chain runs from the entry inside the answer to second and then to third. The middle one
    // is empty, to show that the walk goes on past it.
    win::IP_ADDR_STRING third, second;
    put(third.IpAddress, "192.168.0.3");
    put(second.IpAddress, "");
    second.Next = &third;
    NetworkParamsAnswer answer;
    answer.sizeResult = 111;
    put(answer.info.HostName, "pc01");
    put(answer.info.DomainName, "example.jp");
    put(answer.info.DnsServerList.IpAddress, "192.168.0.1");
    answer.info.DnsServerList.Next = &second;

    // The DNS text starts out empty here, so the first address gets no slash in front of it.
    NetworkTexts texts;
    applyNetworkParams(answer, texts);
    EXPECT_EQ(texts.NetworkDNSAddress, u"192.168.0.1/192.168.0.3");  // the empty entry is skipped
    EXPECT_EQ(texts.NetworkHostName, u"pc01");
    EXPECT_EQ(texts.NetworkDomainName, u"example.jp");

    // The DNS text starts from what the caller passed in.
    second.Next = nullptr;
    texts.NetworkDNSAddress = u"10.0.0.1";
    applyNetworkParams(answer, texts);
    EXPECT_EQ(texts.NetworkDNSAddress, u"10.0.0.1/192.168.0.1");

    // A zero-filled record: empty names, DNS as passed in.
    NetworkParamsAnswer empty;
    empty.sizeResult = 111;
    texts = callerTexts();
    applyNetworkParams(empty, texts);
    EXPECT_EQ(texts.NetworkDNSAddress, u"(caller)");
    EXPECT_EQ(texts.NetworkHostName, u"");
    EXPECT_EQ(texts.NetworkDomainName, u"");
}

TEST(ProbesNetwork, ParameterFailureSentences) {
    // Three results have a sentence of their own, and others are shown with their number. 0 is
    // among those: success for a question asked without a buffer is not the answer that leads to
    // data.
    const std::pair<std::uint32_t, const char16_t*> cases[] = {
        {50, u"ネットワーク要求はサポートされていません。"},
        {87, u"パラメータが不正です。"},
        {232, u"アダプタ情報が存在しません。"},
        {1, u"(1)アダプタ情報は取得できません。"},
        {0, u"(0)アダプタ情報は取得できません。"},
    };
    for (const auto& [result, sentence] : cases) {
        NetworkParamsAnswer answer;
        answer.sizeResult = result;
        put(answer.info.HostName, "pc01");
        NetworkTexts texts = callerTexts();
        applyNetworkParams(answer, texts);
        // The sentence takes the place of the DNS text and is not joined to what the caller passed
        // in, as an address would be.
        EXPECT_EQ(texts.NetworkDNSAddress, sentence) << result;
        EXPECT_EQ(texts.NetworkHostName, u"(caller)");
        EXPECT_EQ(texts.NetworkDomainName, u"(caller)");
    }
}

// ---- membership --------------------------------------------------------------------

TEST(ProbesMembership, KindsAndNames) {
    static const char16_t kWorkgroup[] = u"WORKGROUP";
    static const char16_t kDomain[] = u"EXAMPLE";
    // Only the address of this value is used. Membership is decided by whether the pointer is
    // null, not by what it points to.
    static const int kSid = 1;
    struct Case {
        const char* name;
        std::int32_t open, query;
        // Length, room and pointer, with the first two in bytes: WORKGROUP has 9 characters, so
        // 18, or 20 with its NUL. The length rules, not the NUL: 8 bytes give "WORK" from the same
        // buffer.
        win::LSA_UNICODE_STRING label;
        const void* sid;
        const char16_t* kind;
        const char16_t* text;
    } cases[] = {
        {"workgroup", 0, 0, {18, 20, kWorkgroup}, nullptr, u"ワークグループ", u"WORKGROUP"},
        {"domain", 0, 0, {14, 16, kDomain}, &kSid, u"ドメイン", u"EXAMPLE"},
        {"empty name, no sid", 0, 0, {0, 0, nullptr}, nullptr, u"ワークグループ", u""},
        {"counted, not terminated", 0, 0, {8, 20, kWorkgroup}, nullptr, u"ワークグループ", u"WORK"},
        {"open refused", -1073741790, 0, {18, 20, kWorkgroup}, nullptr, u"不明", u""},
        {"query refused", 0, -1073741790, {18, 20, kWorkgroup}, &kSid, u"不明", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrimaryDomainAnswer answer;
        answer.openStatus = c.open;
        answer.queryStatus = c.query;
        answer.info.Name = c.label;
        answer.info.Sid = c.sid;
        // Both texts are replaced in each row. After a failure the name becomes empty and does not
        // keep the caller's text.
        std::u16string kind = u"(caller)", name = u"(caller)";
        applyPrimaryDomain(answer, kind, name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.text);
    }
}
