// SPDX-License-Identifier: MIT
// The Win32 probe source. First against Wine's own answers, each compared with what Wine
// tells through another road (its environment, its registry, the Linux files beneath it,
// its cmd); then on scripted answers for what Wine cannot show: a Japanese keyboard, a
// default printer, DHCP leases, a domain, Windows 11, a long temporary folder.

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <lm.h>
// clang-format on

#include "probes/win32/win32_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text/cp932.h"
#include "probes/cls_system.h"
#include "probes/win32/win32_calls.h"

using namespace tansaku::probes;
using tansaku::probes::win32::Win32Calls;
using tansaku::probes::win32::Win32Platform;

namespace {

// Widens byte by byte, with no decoding, so the result is right only for ASCII text such as
// numbers, version strings and host names.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Returns an empty string both for an unset variable and for an empty one, so callers cannot tell
// the two apart. The cast relies on wchar_t being 16 bits wide on Windows.
std::u16string environment(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    // On success the length leaves out the terminating null; a buffer that is too small yields the
    // size needed instead. A result of 32768 or more therefore means that nothing usable was
    // written.
    if (length == 0 || length >= 32768) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(value), length);
}

// A file of the Linux side, through Wine's drive Z: (the Linux root).
std::string linuxFile(const std::string& path) {
    // Read as a stream to its end, because files under /proc report a size of zero. Binary mode
    // keeps the bytes as they are, and a file that cannot be opened gives an empty string.
    std::ifstream in("Z:" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a command of Wine's own prints.
std::string commandOutput(const char* command) {
    std::string output;
    // A pipe that cannot be opened leaves the output empty, so the caller has to check that it
    // found what it looks for.
    if (FILE* pipe = _popen(command, "r")) {
        char chunk[512];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
        _pclose(pipe);
    }
    return output;
}

// An empty result stands for a missing value, a value of another type, or one too long for the 256
// characters; callers that need the value must check for it.
std::u16string registryText(const wchar_t* key, const wchar_t* value) {
    wchar_t text[256] = {};
    // The size is counted in bytes, 512 here, not in characters. RegGetValueW ends the string with
    // a null itself, so the text can be read up to its terminator below.
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// Adds a backslash only where there is none: "C:\windows" becomes "C:\windows\", and "C:\windows\"
// stays. An empty path becomes a lone backslash.
std::u16string withBackslash(std::u16string path) {
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path;
}

// Folds only a to z and leaves other characters alone. The tests use it on both sides where two
// sources may spell a name or a path in different case.
std::u16string upper(std::u16string text) {
    for (auto& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

}  // namespace

// ---- Wine's own answers --------------------------------------------------------------

// Wine's prefix names its Windows version in the registry as Windows does ("6.1", build
// 7601, "Service Pack 1" for Wine's default, Windows 7).
TEST(ProbesWin32Wine, VersionIsTheOneTheRegistryNames) {
    clsSystem system;
    std::int16_t major = 0, minor = 0;
    // The marker text shows whether WinVer wrote the platform at all: a version without a name
    // must leave the caller's string untouched.
    std::u16string platform = u"(caller)", build;
    system.WinVer(major, minor, platform, build);
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string version = hikyaku::cp932::encode(registryText(key, L"CurrentVersion"));
    // std::stoi throws on an empty string, so a prefix without a build number fails the test here
    // rather than comparing against zero.
    const int buildNumber =
        std::stoi(hikyaku::cp932::encode(registryText(key, L"CurrentBuildNumber")));
    DWORD registryMajor = 0;
    DWORD size = sizeof(registryMajor);
    // Windows 10 and later keep "6.3" in CurrentVersion and the true major elsewhere.
    const bool newer =
        RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CurrentMajorVersionNumber", RRF_RT_REG_DWORD,
                     nullptr, &registryMajor, &size) == ERROR_SUCCESS;
    if (newer) {
        EXPECT_EQ(major, static_cast<std::int16_t>(registryMajor));
        if (registryMajor == 10) {
            // Windows 11 still reports major version 10, so only the build number separates the
            // two: 19045 is Windows 10, 22631 is Windows 11.
            EXPECT_EQ(platform, buildNumber >= 22000 ? u"Windows 11" : u"Windows 10");
        }
    } else {
        // Joins the two numbers back into the registry's form, so 6 and 1 are compared as "6.1".
        EXPECT_EQ(u16(std::to_string(major) + "." + std::to_string(minor)), u16(version));
        // Major 6 (Vista to 8.1) has no name of its own: the caller's text stays.
        if (major == 6) {
            EXPECT_EQ(platform, u"(caller)");
        }
    }
    // The NT family's build text is the whole service-pack field: 128 characters.
    const std::u16string servicePack = registryText(key, L"CSDVersion");
    // An assertion that stops the test, because the lines below index into the text at the service
    // pack's length.
    ASSERT_EQ(build.size(), 128u);
    EXPECT_EQ(build.substr(0, servicePack.size()), servicePack);
    // The null right behind the service pack proves that the text ends there and the rest is
    // padding. Without a service pack the length is 0, and the very first character must be null.
    EXPECT_EQ(build[servicePack.size()], u'\0');
    EXPECT_FALSE(system.IsWin95() || system.IsWin98() || system.IsWinME() || system.IsWinNT4() ||
                 system.IsWin2000());
    std::u16string coarse;
    // The coarse variant gives one name for the whole NT family, so this holds for whichever
    // Windows version the prefix is set to.
    system.WinVer_Original(major, minor, coarse, build);
    EXPECT_EQ(coarse, u"Windows NT/2000");
}

TEST(ProbesWin32Wine, NamesAndDirectoriesAreWinesEnvironment) {
    clsSystem system;
    // The computer name is expected in capitals whatever the case of the variable, so only the
    // expected side is folded. The user name below must match exactly.
    EXPECT_EQ(system.ComputerName(), upper(environment(L"COMPUTERNAME")));
    EXPECT_EQ(system.UserName(), environment(L"USERNAME"));
    const std::u16string windir = withBackslash(environment(L"windir"));
    // Paths are compared without regard to case, since Windows treats "C:\windows" and
    // "C:\Windows" as the same folder; the closing backslash is part of what is expected.
    EXPECT_EQ(upper(system.WinDir()), upper(windir));
    EXPECT_EQ(upper(system.SystemDir()), upper(windir + u"system32\\"));
    // The same order GetTempPathW follows: TMP first, and TEMP only when TMP is not there.
    std::u16string temp = environment(L"TMP");
    if (temp.empty()) temp = environment(L"TEMP");
    EXPECT_EQ(upper(system.TempDir()), upper(withBackslash(temp)));
}

// A temporary folder far longer than 50 bytes comes back whole.
TEST(ProbesWin32Wine, LongTemporaryFolderIsReadWhole) {
    // The process environment is shared by all tests in this program, so the old value is kept
    // here. It is empty when TMP was not set.
    const std::wstring saved = [] {
        wchar_t value[32768];
        const DWORD n = GetEnvironmentVariableW(L"TMP", value, 32768);
        return std::wstring(value, n);
    }();
    // 54 characters in all. The last folder has two Japanese characters, which code page 932 can
    // hold, so they must come back unchanged and not as "?".
    const std::wstring longPath =
        L"C:\\users\\yamada.taro.0123456789\\AppData\\Local\\Temp\\\x4e00\x6642\\";
    SetEnvironmentVariableW(L"TMP", longPath.c_str());
    clsSystem system;
    const std::u16string temp = system.TempDir();
    // Put back before the check, so that the environment is restored whatever the outcome. A null
    // pointer removes the variable, which is right when it was not set before.
    SetEnvironmentVariableW(L"TMP", saved.empty() ? nullptr : saved.c_str());
    EXPECT_EQ(temp, std::u16string(longPath.begin(), longPath.end()));
}

TEST(ProbesWin32Wine, MemoryAndProcessorsAreThoseOfTheLinuxBeneath) {
    clsSystem system;
    std::uint8_t load = 0;
    std::uint64_t totalPhys = 0, availPhys = 0, totalPage = 0, availPage = 0, totalVirtual = 0,
                  availVirtual = 0;
    system.MemoryInfo(load, totalPhys, availPhys, totalPage, availPage, totalVirtual, availVirtual);
    std::istringstream meminfo(linuxFile("/proc/meminfo"));
    // Each line is read as a key and a number, and the rest, such as the unit, is skipped up to
    // the line end. The loop stops with the number for MemTotal in hand, or when the input runs
    // out, which the assertion after it catches.
    std::string key;
    std::uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes && key != "MemTotal:") meminfo.ignore(1 << 20, '\n');
    ASSERT_EQ(key, "MemTotal:");
    const std::uint64_t linuxTotal = kilobytes * 1024;
    // Wine counts whole pages and may keep one back.
    EXPECT_LE(totalPhys, linuxTotal);
    // The total may fall short of Linux's by at most 65536 bytes, which is 16 pages of 4096 bytes.
    EXPECT_GE(totalPhys + 65536, linuxTotal);
    EXPECT_LE(availPhys, totalPhys);
    EXPECT_LE(load, 100);
    // A 32-bit process could not address more than 4 GiB, so a larger value also shows that the
    // size was not cut to 32 bits on its way.
    EXPECT_GT(totalVirtual, std::uint64_t{1} << 32) << "a 64-bit process";

    // As with the version, the marker shows whether the type gets written; here it must be
    // replaced by the processor's name.
    std::u16string type = u"(caller)", level, revision, speed;
    std::int32_t count = 0, mask = 0;
    system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(u16(std::to_string(count)), environment(L"NUMBER_OF_PROCESSORS"));
    // "Intel64 Family 6 Model 85 Stepping 7, GenuineIntel": the same three numbers.
    const std::u16string identifier = environment(L"PROCESSOR_IDENTIFIER");
    // The position of "Family " is the start of both pieces cut out below: up to the comma for the
    // revision, up to " Model" for the level.
    const auto family = identifier.find(u"Family ");
    ASSERT_NE(family, std::u16string::npos) << hikyaku::cp932::encode(identifier);
    const auto comma = identifier.find(u',', family);
    // For the identifier quoted above this expects "x86 Family 6 Model 85 Stepping 7": the prefix
    // is fixed, and the maker's "Intel64" is dropped.
    EXPECT_EQ(revision, u"x86 " + identifier.substr(family, comma - family));
    // 8664 (x86-64) is not in the processor type table: the processor goes by its own name
    // and its maker's family, as the registry and the environment name them.
    const wchar_t* processorKey = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    const std::u16string name = registryText(processorKey, L"ProcessorNameString");
    ASSERT_FALSE(name.empty());
    // Some processors store their name with blanks in front; the probe is expected to cut them, so
    // they are cut here too.
    EXPECT_EQ(type, name.substr(name.find_first_not_of(u' ')));
    // The vendor is the last word, after the final blank: "GenuineIntel" in the example.
    const std::u16string vendorId = identifier.substr(identifier.rfind(u' ') + 1);
    // Checks that both sources name the same vendor, since the level expected below is built from
    // the environment's copy.
    EXPECT_EQ(vendorId, registryText(processorKey, L"VendorIdentifier"));
    const std::u16string maker = vendorId == u"AuthenticAMD"   ? u"AMD"
                                 : vendorId == u"GenuineIntel" ? u"Intel"
                                                               : vendorId;
    // Gives "Intel Family 6" for the example: the short maker name, then the identifier's family
    // without model and stepping. A vendor not listed above keeps its own identifier.
    EXPECT_EQ(level, maker + u" " + identifier.substr(family, identifier.find(u" Model") - family));
    // The clock speed may be missing from the registry, and empty text is then a valid answer;
    // only the unit of a speed that is there is checked.
    if (!speed.empty()) {
        EXPECT_TRUE(speed.ends_with(u" MHz")) << hikyaku::cp932::encode(speed);
    }
    EXPECT_NE(mask, 0);
}

TEST(ProbesWin32Wine, ScreenAndKeyboard) {
    clsSystem system;
    std::u16string resolution;
    system.ScreenInfo(resolution);
    DEVMODEW mode{};
    // EnumDisplaySettingsW needs the structure's size filled in before the call.
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(resolution,
              u16(std::to_string(mode.dmPelsWidth) + "*" + std::to_string(mode.dmPelsHeight)));
    // Under the C locale of the tests Wine answers for an enhanced keyboard with 12
    // function keys (under a Japanese locale, for a Japanese one).
    EXPECT_EQ(system.KeyboardType(), u"IBM 拡張(101 or 102)キーボード");
    EXPECT_EQ(system.FunctionKeys(), std::optional<std::uint8_t>(12));
}

TEST(ProbesWin32Wine, NetworkHostIsTheLinuxHost) {
    clsSystem system;
    // The thirteen texts in the order of NetworkInfo's parameters. Those used here are 0, the
    // adapter or a sentence in its place, and 6, the host name; the scripted test with leases
    // below shows what most of the others hold.
    std::u16string t[13];
    system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                       t[12]);
    std::string host = linuxFile("/proc/sys/kernel/hostname");
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r')) host.pop_back();
    // Only the part before the first dot counts: "pc01.example" becomes "pc01". Without a dot,
    // find returns npos and the whole name stays.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(upper(t[6]), upper(u16(host)));
    EXPECT_FALSE(t[0].empty()) << "an adapter, or the sentence that there is none";
}

TEST(ProbesWin32Wine, VolumeOfDriveCIsWhatVolSays) {
    clsSystem system;
    // " Volume Serial Number is 1234-ABCD" (the serial is the last word of its line).
    const std::string vol = commandOutput("cmd /c vol C:");
    // If "Serial" is not in the output, the inner search returns npos, the outer one then finds
    // nothing either, and the assertion prints what the command said.
    const auto at = vol.find('-', vol.find("Serial"));
    ASSERT_NE(at, std::string::npos) << vol;
    // The dash sits in the middle of nine characters, so the serial starts four before it:
    // "1234-ABCD".
    EXPECT_EQ(system.SerialNumber(u"C:\\"), upper(u16(vol.substr(at - 4, 9))));
    EXPECT_FALSE(system.VolumeLabel(u"C:\\").empty());
    // A drive letter with nothing behind it.
    EXPECT_EQ(system.SerialNumber(u"Q:\\"), u"0000-0000");
    EXPECT_EQ(system.VolumeLabel(u"Q:\\"), u"");
}

TEST(ProbesWin32Wine, MembershipAndPrinter) {
    clsSystem system;
    std::u16string kind, name;
    system.MicrosoftNetworkInfo(kind, name);
    // The same kind of membership as the network join information tells. Wine's policy
    // names its workgroup "DOMAIN" whatever the join information says, so the name is
    // only checked to be there; names are checked on scripted answers below.
    wchar_t* joined = nullptr;
    // Starts as unknown, so that a domain is seen only if the call reports one.
    NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
    ASSERT_EQ(NetGetJoinInformation(nullptr, &joined, &status), 0u);
    // Copied before the buffer is released, because the failure message below still uses it. The
    // buffer belongs to the network API and has to go back through NetApiBufferFree.
    const std::u16string joinedName(reinterpret_cast<const char16_t*>(joined));
    NetApiBufferFree(joined);
    // Every status other than a domain counts as a workgroup, including a machine that has joined
    // nothing.
    EXPECT_EQ(kind, status == NetSetupDomainName ? u"ドメイン" : u"ワークグループ");
    EXPECT_FALSE(name.empty()) << hikyaku::cp932::encode(joinedName);
    // Wine's prefix has no printer: no name, a reason instead.
    const DefaultPrinterResult printer = system.DefaultPrinter();
    EXPECT_FALSE(printer.name.has_value());
    EXPECT_FALSE(printer.error.empty());
}

// ---- scripted answers ----------------------------------------------------------------

namespace {

// The native records a scripted GetAdaptersInfo lays into the caller's buffer.
struct AdapterScript {
    const char* description;
    // Its length becomes the record's AddressLength, and it is copied without a bound, so it must
    // fit the record's address field. Empty means an adapter without a hardware address.
    std::vector<BYTE> mac;
    const char* address;
    const char* mask;
    const char* gateway;
    UINT dhcp;
    const char* dhcpServer;
    const char* primaryWins;
    // Seconds since 1970; zero stands for no lease time.
    time_t obtained, expires;
};

void setAddress(IP_ADDR_STRING& entry, const char* address, const char* mask = "") {
    std::strncpy(entry.IpAddress.String, address, sizeof(entry.IpAddress.String) - 1);
    std::strncpy(entry.IpMask.String, mask, sizeof(entry.IpMask.String) - 1);
}

// Answers each call from its fields. A field left unset mostly passes the call on to the real
// Win32Calls, so a test scripts only what it is about. The clock speed and the adapter list are
// the exceptions: they never reach the real system, and an unset speed counts as a missing value.
class ScriptedCalls : public Win32Calls {
  public:
    std::optional<OSVERSIONINFOEXW> version;
    std::optional<int> keyboardType, functionKeys;
    std::optional<DWORD> mhz;
    // The processor key's text values; a value not listed is missing.
    std::optional<std::vector<std::pair<std::wstring, std::wstring>>> processorTexts;
    std::optional<std::wstring> printer;
    // Takes precedence over the printer field: any code other than ERROR_SUCCESS makes the call
    // fail with it.
    DWORD printerError = ERROR_SUCCESS;
    std::optional<std::wstring> tempPath;
    std::vector<AdapterScript> adapters;
    ULONG adaptersResult = ERROR_SUCCESS;
    std::vector<std::string> dnsServers;
    // The DNS list counts only when this is true; otherwise the real network parameters are
    // returned.
    bool scriptNetworkParams = false;
    // Switches all four LSA calls together, so that a scripted handle or buffer is never passed to
    // the real functions. An empty string is still a scripted answer; only an unset value means
    // the real policy.
    std::optional<std::wstring> domain;
    bool domainHasSid = false;
    NTSTATUS openStatus = 0, queryStatus = 0;
    // Count the scripted releases, so that a test can check that each opened handle and each
    // returned buffer was given back once.
    int freed = 0, closed = 0;

    // An x86-64 processor of family 6, model 158, stepping 10.
    bool scriptSystemInfo = false;
    void GetSystemInfo(SYSTEM_INFO& info) override {
        // The real call comes first, so that the fields not scripted, such as the processor count
        // and mask, hold true values.
        Win32Calls::GetSystemInfo(info);
        if (!scriptSystemInfo) return;
        info.dwProcessorType = PROCESSOR_AMD_X8664;
        info.wProcessorLevel = 6;
        // The high byte is the model and the low byte the stepping: 0x9E is 158 and 0x0A is 10,
        // shown as "Model 158 Stepping 10".
        info.wProcessorRevision = 0x9E0A;
    }
    LONG RtlGetVersion(OSVERSIONINFOEXW& info) override {
        if (!version) return Win32Calls::RtlGetVersion(info);
        info = *version;
        return 0;
    }
    int GetKeyboardType(int flag) override {
        // Flag 0 asks for the keyboard type. Any other flag is answered as the question for the
        // number of function keys.
        const auto& scripted = flag == 0 ? keyboardType : functionKeys;
        return scripted ? *scripted : Win32Calls::GetKeyboardType(flag);
    }
    LSTATUS ProcessorMHzValue(DWORD& value) override {
        if (!mhz) return ERROR_FILE_NOT_FOUND;
        value = *mhz;
        return ERROR_SUCCESS;
    }
    LSTATUS ProcessorTextValue(const wchar_t* name, std::wstring& text) override {
        // An unset list means the real registry; a list that is set but empty means a machine
        // where every one of these values is missing.
        if (!processorTexts) return Win32Calls::ProcessorTextValue(name, text);
        for (const auto& [known, value] : *processorTexts) {
            if (known == name) {
                text = value;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD GetTempPathW(DWORD size, wchar_t* buffer) override {
        if (!tempPath) return Win32Calls::GetTempPathW(size, buffer);
        // Follows the real function's contract: a buffer that is too small gets the size needed,
        // with the null, and a success returns the length without it. A path of 214 characters
        // yields 215 in the first case and 214 in the second.
        if (tempPath->size() + 1 > size) return static_cast<DWORD>(tempPath->size() + 1);
        std::wmemcpy(buffer, tempPath->c_str(), tempPath->size() + 1);
        return static_cast<DWORD>(tempPath->size());
    }
    BOOL GetDefaultPrinterW(wchar_t* buffer, DWORD* size) override {
        if (printerError != ERROR_SUCCESS) {
            SetLastError(printerError);
            return FALSE;
        }
        if (!printer) return Win32Calls::GetDefaultPrinterW(buffer, size);
        // The caller asks first for the size and then for the text. For a name of seven characters
        // the first call fails and sets the size to 8, with room for the null.
        if (buffer == nullptr || *size < printer->size() + 1) {
            *size = static_cast<DWORD>(printer->size() + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::wmemcpy(buffer, printer->c_str(), printer->size() + 1);
        return TRUE;
    }
    ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) override {
        // A scripted failure comes back at once and leaves both the buffer and the size as they
        // were.
        if (adaptersResult != ERROR_SUCCESS) return adaptersResult;
        const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            const AdapterScript& a = adapters[i];
            IP_ADAPTER_INFO& r = buffer[i];
            // Clearing the record first ends every string copied below with a null and leaves the
            // fields not scripted empty.
            std::memset(&r, 0, sizeof r);
            // The records form a list through pointers into the caller's own buffer, so they are
            // valid only while that buffer stays where it is. The last one ends the list with
            // null.
            r.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
            std::strncpy(r.Description, a.description, sizeof(r.Description) - 1);
            r.AddressLength = static_cast<UINT>(a.mac.size());
            std::memcpy(r.Address, a.mac.data(), a.mac.size());
            r.DhcpEnabled = a.dhcp;
            setAddress(r.IpAddressList, a.address, a.mask);
            setAddress(r.GatewayList, a.gateway);
            setAddress(r.DhcpServer, a.dhcpServer);
            setAddress(r.PrimaryWinsServer, a.primaryWins);
            r.LeaseObtained = a.obtained;
            r.LeaseExpires = a.expires;
        }
        return ERROR_SUCCESS;
    }
    DWORD GetNetworkParams(FIXED_INFO* buffer, ULONG* size) override {
        if (!scriptNetworkParams) return Win32Calls::GetNetworkParams(buffer, size);
        // The record, then the DNS entries after the first, chained inside the buffer.
        const std::size_t extra = dnsServers.size() > 1 ? dnsServers.size() - 1 : 0;
        // FIXED_INFO already holds the first DNS entry, so only the others need extra room: three
        // servers take the record and two more entries.
        const ULONG needed =
            static_cast<ULONG>(sizeof(FIXED_INFO) + extra * sizeof(IP_ADDR_STRING));
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        // Besides ending the strings, this leaves the Next pointer of the last DNS entry null,
        // which ends the chain.
        std::memset(buffer, 0, needed);
        std::strcpy(buffer->HostName, "pc01");
        std::strcpy(buffer->DomainName, "corp.example.jp");
        auto* more = reinterpret_cast<IP_ADDR_STRING*>(buffer + 1);
        IP_ADDR_STRING* last = &buffer->DnsServerList;
        for (std::size_t i = 0; i < dnsServers.size(); ++i) {
            // Server 0 goes into the entry inside the record, and server i into place i - 1 behind
            // it. Each later entry is linked from the one before, before last moves on.
            IP_ADDR_STRING* entry = i == 0 ? last : &more[i - 1];
            setAddress(*entry, dnsServers[i].c_str());
            if (i > 0) last->Next = entry;
            last = entry;
        }
        return ERROR_SUCCESS;
    }
    NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* systemName, LSA_OBJECT_ATTRIBUTES* attributes,
                           ACCESS_MASK access, LSA_HANDLE* policy) override {
        if (!domain) return Win32Calls::LsaOpenPolicy(systemName, attributes, access, policy);
        // The probe must ask about the local machine and with no more than the right to view its
        // policy, so that it also works for an ordinary user.
        EXPECT_EQ(systemName, nullptr);
        EXPECT_EQ(access, static_cast<ACCESS_MASK>(POLICY_VIEW_LOCAL_INFORMATION));
        // On failure no handle is handed out, so there must be no LsaClose. On success the handle
        // is just this object's address; the scripted calls never look inside it.
        if (openStatus != 0) return openStatus;
        *policy = reinterpret_cast<LSA_HANDLE>(this);
        return 0;
    }
    NTSTATUS LsaQueryInformationPolicy(LSA_HANDLE policy, POLICY_INFORMATION_CLASS what,
                                       void** buffer) override {
        if (!domain) return Win32Calls::LsaQueryInformationPolicy(policy, what, buffer);
        EXPECT_EQ(what, PolicyPrimaryDomainInformation);
        if (queryStatus != 0) return queryStatus;
        // Points into the domain string without a copy, so the field must not change while the
        // caller still holds the result.
        info_.Name.Buffer = domain->data();
        // The length is in bytes, not characters: "CORP" gives 8. MaximumLength leaves out the
        // terminating null, so a reader has to go by Length.
        info_.Name.Length = static_cast<USHORT>(domain->size() * sizeof(wchar_t));
        info_.Name.MaximumLength = info_.Name.Length;
        // The presence of a SID is what tells a domain from a workgroup; the name alone says
        // nothing about it.
        info_.Sid = domainHasSid ? static_cast<PSID>(sid_) : nullptr;
        *buffer = &info_;
        return 0;
    }
    NTSTATUS LsaFreeMemory(void* buffer) override {
        if (!domain) return Win32Calls::LsaFreeMemory(buffer);
        // The caller must release the very pointer the query handed out.
        EXPECT_EQ(buffer, &info_);
        ++freed;
        return 0;
    }
    NTSTATUS LsaClose(LSA_HANDLE policy) override {
        if (!domain) return Win32Calls::LsaClose(policy);
        ++closed;
        return 0;
    }

  private:
    // A member rather than a local variable, because the caller reads it after the query has
    // returned.
    POLICY_PRIMARY_DOMAIN_INFO info_{};
    BYTE sid_[16] = {1, 4};
};

// A probe on scripted answers. The test and the platform share one calls object, so answers can be
// changed and counters read after the system is built. The order of the two members matters:
// system is initialised from calls, which must exist first.
struct Scripted {
    std::shared_ptr<ScriptedCalls> calls = std::make_shared<ScriptedCalls>();
    clsSystem system{std::make_unique<Win32Platform>(calls)};
};

OSVERSIONINFOEXW versionRecord(DWORD major, DWORD minor, DWORD build, const wchar_t* csd = L"") {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    // At most 127 of the 128 characters are copied; the zeroed record supplies the terminating
    // null.
    std::wcsncpy(info.szCSDVersion, csd, 127);
    return info;
}

}  // namespace

TEST(ProbesWin32Scripted, VersionNames) {
    // Platform text starts empty in each case, so the empty string expected for 6.1 means that no
    // name was given. Version 5.1 goes by the name "Windows 2000", like the rest of major 5 in the
    // table's reach.
    struct Case {
        DWORD major, minor, build;
        const wchar_t* csd;
        const char16_t* platform;
        std::u16string buildStart;
    } cases[] = {
        {10, 0, 19045, L"", u"Windows 10", u""},
        {10, 0, 22631, L"", u"Windows 11", u""},
        {5, 1, 2600, L"Service Pack 3", u"Windows 2000", u"Service Pack 3"},
        {6, 1, 7601, L"Service Pack 1", u"", u"Service Pack 1"},
    };
    for (const auto& c : cases) {
        Scripted s;
        s.calls->version = versionRecord(c.major, c.minor, c.build, c.csd);
        std::int16_t major = 0, minor = 0;
        std::u16string platform, build;
        s.system.WinVer(major, minor, platform, build);
        EXPECT_EQ(platform, c.platform) << c.build;
        EXPECT_EQ(major, static_cast<std::int16_t>(c.major));
        EXPECT_EQ(minor, static_cast<std::int16_t>(c.minor));
        ASSERT_EQ(build.size(), 128u);
        EXPECT_EQ(build.substr(0, c.buildStart.size()), c.buildStart);
        // Checks the null behind the service pack; where none is expected, that is the first
        // character.
        EXPECT_EQ(build[c.buildStart.size()], u'\0');
    }
}

TEST(ProbesWin32Scripted, JapaneseKeyboardAndClock) {
    Scripted s;
    // Type 7 is the Japanese keyboard in GetKeyboardType's numbering.
    s.calls->keyboardType = 7;
    s.calls->functionKeys = 12;
    s.calls->mhz = 2400;
    EXPECT_EQ(s.system.KeyboardType(), u"日本語(106 or 109)キーボード");
    EXPECT_EQ(s.system.FunctionKeys(), std::optional<std::uint8_t>(12));
    std::u16string type, level, revision, speed = u"(caller)";
    std::int32_t count = 0, mask = 0;
    s.system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(speed, u"2400 MHz");
    // The second call gets the speed text of the first, so the empty result shows that a missing
    // clock value clears the old text. It also shows that the value is read anew on each call.
    s.calls->mhz.reset();
    s.system.SystemInfo(type, level, revision, speed, count, mask);
    EXPECT_EQ(speed, u"");
    // 300 does not fit the 8-bit result and would turn into 44 if it were simply cut, so no number
    // at all is expected.
    s.calls->functionKeys = 300;
    EXPECT_EQ(s.system.FunctionKeys(), std::nullopt);
}

// A processor later than the type table: its own name and its maker, from the registry's
// text values, whichever of them a machine has.
TEST(ProbesWin32Scripted, ProcessorNamesFromTheRegistry) {
    using Texts = std::vector<std::pair<std::wstring, std::wstring>>;
    // The type is the processor's name, else the identifier, else the caller's text stays. The
    // maker comes from the vendor, else from the start of the identifier: "AMD64" gives AMD,
    // "ARMv8" gives ARM. The family number is the scripted processor level, not the one in the
    // identifier, which is why the ARM row expects 6 although its identifier says 8.
    const struct Case {
        const char* what;
        Texts texts;
        std::u16string type, level;  // with wProcessorLevel 6
    } cases[] = {
        {"Intel's name with its leading blanks",
         {{L"ProcessorNameString", L"       Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  "},
          {L"VendorIdentifier", L"GenuineIntel"},
          {L"Identifier", L"Intel64 Family 6 Model 158 Stepping 10"}},
         u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", u"Intel Family 6"},
        {"a maker the table does not list keeps its identifier",
         {{L"ProcessorNameString", L"Some Chip"}, {L"VendorIdentifier", L"  NewVendorId "}},
         u"Some Chip", u"NewVendorId Family 6"},
        {"no name: the identifier", {{L"Identifier", L"AMD64 Family 6 Model 1 Stepping 2"}},
         u"AMD64 Family 6 Model 1 Stepping 2", u"AMD Family 6"},
        {"an ARM machine without a vendor",
         {{L"ProcessorNameString", L"Snapdragon (TM) 8cx"},
          {L"Identifier", L"ARMv8 (64-bit) Family 8 Model D4B Revision 0"}},
         u"Snapdragon (TM) 8cx", u"ARM Family 6"},
        {"a Japanese name", {{L"ProcessorNameString", L"試作プロセッサ"}}, u"試作プロセッサ",
         u"Family 6"},
        {"nothing at all", {}, u"(caller)", u"Family 6"},
        {"blank values", {{L"ProcessorNameString", L"   "}, {L"VendorIdentifier", L" "}},
         u"(caller)", u"Family 6"},
    };
    for (const Case& c : cases) {
        Scripted s;
        // The empty row still sets the list, so its values count as missing and are not looked up
        // in the real registry.
        s.calls->processorTexts = c.texts;
        s.calls->scriptSystemInfo = true;
        std::u16string type = u"(caller)", level, revision, speed;
        std::int32_t count = 0, mask = 0;
        s.system.SystemInfo(type, level, revision, speed, count, mask);
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(level, c.level) << c.what;
        // The same in every row, because the revision comes from the scripted system information
        // and not from the registry texts.
        EXPECT_EQ(revision, u"x86 Family 6 Model 158 Stepping 10") << c.what;
    }
}

TEST(ProbesWin32Scripted, DefaultPrinter) {
    {
        Scripted s;
        s.calls->printer = L"\x7d4c\x7406\x90e8\x30d7\x30ea\x30f3\x30bf";  // 経理部プリンタ
        const DefaultPrinterResult printer = s.system.DefaultPrinter();
        ASSERT_TRUE(printer.name.has_value());
        EXPECT_EQ(*printer.name, u"経理部プリンタ");
    }
    {
        Scripted s;
        // GetDefaultPrinterW reports this code when no default printer is set, so it gets a
        // sentence of its own.
        s.calls->printerError = ERROR_FILE_NOT_FOUND;
        const DefaultPrinterResult printer = s.system.DefaultPrinter();
        EXPECT_FALSE(printer.name.has_value());
        EXPECT_EQ(printer.error, u"既定のプリンタが設定されていません。");
    }
    {
        // Any other failure: the system's own words for it.
        Scripted s;
        s.calls->printerError = ERROR_ACCESS_DENIED;
        const DefaultPrinterResult printer = s.system.DefaultPrinter();
        EXPECT_FALSE(printer.name.has_value());
        // Only checked to be there, because the system's wording depends on its language.
        EXPECT_FALSE(printer.error.empty());
    }
}

TEST(ProbesWin32Scripted, AdaptersWithLeasesAndAPppLink) {
    Scripted s;
    // The Ethernet adapter comes first in the list, and its values are the ones expected below;
    // nothing of the PPP link may show up in them.
    s.calls->adapters = {
        {"Intel(R) Ethernet Connection I219-LM",
         {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0xFF},
         "192.168.10.23",
         "255.255.255.0",
         "192.168.10.1",
         1,
         "192.168.10.1",
         "192.168.10.5",
         86400,
         86400 + 3 * 86400 + 3661},
        {"PPP Adapter", {}, "10.64.0.2", "255.255.255.255", "", 0, "", "", 0, 0},
    };
    s.calls->scriptNetworkParams = true;
    // The empty entry in the middle must be skipped, so that the joined text has one slash and not
    // two.
    s.calls->dnsServers = {"192.168.10.1", "", "8.8.8.8"};
    std::u16string t[13];
    s.system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                         t[12]);
    EXPECT_EQ(t[0], u"Intel(R) Ethernet Connection I219-LM");
    EXPECT_EQ(t[1], u"00-0C-29-0A-1B-FF");
    EXPECT_EQ(t[2], u"192.168.10.23");
    EXPECT_EQ(t[3], u"255.255.255.0");
    EXPECT_EQ(t[4], u"192.168.10.1");
    EXPECT_EQ(t[5], u"192.168.10.1/8.8.8.8");
    EXPECT_EQ(t[6], u"pc01");
    EXPECT_EQ(t[7], u"corp.example.jp");
    EXPECT_EQ(t[8], u"192.168.10.1");
    EXPECT_EQ(t[9], u"192.168.10.5");
    EXPECT_EQ(t[10], u"");
    EXPECT_EQ(t[11], u"1970/01/02 00:00:00");
    // The lease runs to 86400 + 259200 + 3661 = 349261 seconds, which is four days, one hour, one
    // minute and one second after the start of 1970.
    EXPECT_EQ(t[12], u"1970/01/05 01:01:01");
}

// DHCP on, but no lease times yet: nothing to show for them.
TEST(ProbesWin32Scripted, DhcpAdapterWithoutLeaseTimes) {
    Scripted s;
    s.calls->adapters = {{"Wireless",
                          {0x02, 0x00},
                          "192.168.1.9",
                          "255.255.255.0",
                          "192.168.1.1",
                          1,
                          "192.168.1.1",
                          "",
                          0,
                          0}};
    std::u16string t[13];
    // The marker shows that the two lease texts are cleared, not merely left alone, when DHCP is
    // on but the times are zero.
    t[11] = t[12] = u"(caller)";
    s.system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                         t[12]);
    EXPECT_EQ(t[0], u"Wireless");
    EXPECT_EQ(t[8], u"192.168.1.1");
    EXPECT_EQ(t[11], u"");
    EXPECT_EQ(t[12], u"");
}

TEST(ProbesWin32Scripted, AdapterFailures) {
    // Each failure is told by a sentence in the place of the adapter's name. The address must keep
    // the caller's text, which shows that the other fields are not touched by a failure.
    const std::pair<ULONG, const char16_t*> cases[] = {
        {ERROR_NO_DATA, u"アダプタ情報が存在しません！"},
        {ERROR_NOT_SUPPORTED, u"このOSでは情報取得できません！"},
        {ERROR_INVALID_PARAMETER, u"情報取得に失敗しました！"},
    };
    for (const auto& [result, sentence] : cases) {
        Scripted s;
        s.calls->adaptersResult = result;
        std::u16string t[13];
        t[2] = u"(caller)";
        s.system.NetworkInfo(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                             t[11], t[12]);
        EXPECT_EQ(t[0], sentence) << result;
        EXPECT_EQ(t[2], u"(caller)");
    }
}

TEST(ProbesWin32Scripted, Membership) {
    // The SID decides the kind: an empty name without one is still a workgroup. If either LSA call
    // fails, the kind is unknown and the name is cleared.
    struct Case {
        std::wstring name;
        bool sid;
        NTSTATUS open, query;
        const char16_t* kind;
        const char16_t* shown;
        int closes;
    } cases[] = {
        {L"CORP", true, 0, 0, u"ドメイン", u"CORP", 1},
        {L"WORKGROUP", false, 0, 0, u"ワークグループ", u"WORKGROUP", 1},
        {L"", false, 0, 0, u"ワークグループ", u"", 1},
        {L"CORP", true, static_cast<NTSTATUS>(0xC0000022), 0, u"不明", u"", 0},
        {L"CORP", true, 0, static_cast<NTSTATUS>(0xC0000022), u"不明", u"", 1},
    };
    for (const auto& c : cases) {
        Scripted s;
        s.calls->domain = c.name;
        s.calls->domainHasSid = c.sid;
        s.calls->openStatus = c.open;
        s.calls->queryStatus = c.query;
        // The marker proves that the name is overwritten even when the query fails, since those
        // rows expect an empty string.
        std::u16string kind, name = u"(caller)";
        s.system.MicrosoftNetworkInfo(kind, name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.shown);
        // A policy that could not be opened must not be closed, while one that was opened must be
        // closed once, even if the query then fails.
        EXPECT_EQ(s.calls->closed, c.closes);
        // Only a query that succeeded hands out a buffer, so only then is one release expected.
        EXPECT_EQ(s.calls->freed, c.open == 0 && c.query == 0 ? 1 : 0);
    }
}

// The temporary folder of a long user profile, and one with a character code page 932
// lacks (it shows as "?", as everywhere text meets bytes).
TEST(ProbesWin32Scripted, TemporaryFolders) {
    // The second path has 214 characters and no closing backslash, which the probe has to add. In
    // the third, the accented letter is the one that cannot be kept.
    const std::pair<std::wstring, std::u16string> cases[] = {
        {L"C:\\Users\\yamada.taro.CORP\\AppData\\Local\\Temp\\",
         u"C:\\Users\\yamada.taro.CORP\\AppData\\Local\\Temp\\"},
        {std::wstring(L"C:\\Users\\") + std::wstring(200, L'x') + L"\\Temp",
         u"C:\\Users\\" + std::u16string(200, u'x') + u"\\Temp\\"},
        {L"C:\\Users\\\x00e9mile\\Temp\\", u"C:\\Users\\?mile\\Temp\\"},
    };
    for (const auto& [path, shown] : cases) {
        Scripted s;
        s.calls->tempPath = path;
        EXPECT_EQ(s.system.TempDir(), shown);
    }
}
