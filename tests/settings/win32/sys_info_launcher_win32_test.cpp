// SPDX-License-Identifier: MIT
// The system-information launcher on Windows, under Wine: GetKeyValue on values this test
// writes into its own registry key (under HKEY_CURRENT_USER), StartSysInfo with
// HKEY_LOCAL_MACHINE redirected to such a key for this process (RegOverridePredefKey), so
// the real registry calls and file test run while the starting call is the test's: no
// system-information tool is really started.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/window/recording_services.h"
#include "settings/sys_info_launcher_win32.h"

namespace fs = std::filesystem;
using tansaku::GetKeyValue;

namespace {

std::wstring wide(const std::u16string& text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::u16string text(const std::wstring& wideText) {
    return std::u16string(reinterpret_cast<const char16_t*>(wideText.data()), wideText.size());
}

// A key of this process's own under HKEY_CURRENT_USER, removed at the end.
class TestKey {
  public:
    TestKey() {
        path_ = L"Software\\Tansaku tests\\" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    ~TestKey() {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    HKEY key() const { return key_; }
    std::u16string path() const { return text(path_); }

    // Writes one value into the subkey `sub` (made as needed), `bytes` as given.
    void set(const std::wstring& sub, const std::wstring& name, DWORD type,
             const void* bytes, DWORD size) {
        HKEY subKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &subKey,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(subKey, name.c_str(), 0, type, static_cast<const BYTE*>(bytes),
                                 size),
                  ERROR_SUCCESS);
        RegCloseKey(subKey);
    }
    void setText(const std::wstring& sub, const std::wstring& name, const std::wstring& value,
                 bool withNul = true) {
        set(sub, name, REG_SZ, value.c_str(),
            static_cast<DWORD>((value.size() + (withNul ? 1 : 0)) * sizeof(wchar_t)));
    }

  private:
    std::wstring path_;
    HKEY key_ = nullptr;
};

// ---- GetKeyValue ----------------------------------------------------------------------

TEST(SysInfoWin32, GetKeyValueReadsEachTypeAsDescribed) {
    TestKey root;
    const DWORD one = 1;
    const DWORD big = 0x0A0B0C00;
    const BYTE binary[] = {1, 2, 3};
    const std::wstring longPath = L"C:\\" + std::wstring(1500, L'長') + L"\\MSINFO32.EXE";
    const std::wstring expandable = L"%SystemRoot%\\system32\\msinfo32.exe";
    root.setText(L"k", L"text", L"C:\\Program Files\\MSInfo\\msinfo32.exe");
    root.setText(L"k", L"no NUL", L"C:\\Tools\\msinfo32.exe", false);
    root.setText(L"k", L"Japanese", L"D:\\ツール\\システム情報\\MSINFO32.EXE");
    root.set(L"k", L"two NULs", REG_SZ, L"C:\\a.exe\0\0", 10 * sizeof(wchar_t));
    root.setText(L"k", L"long", longPath);
    root.setText(L"k", L"empty", L"");
    root.set(L"k", L"expand", REG_EXPAND_SZ, expandable.c_str(),
             static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t)));
    root.set(L"k", L"dword", REG_DWORD, &one, sizeof one);
    root.set(L"k", L"big dword", REG_DWORD, &big, sizeof big);
    root.set(L"k", L"binary", REG_BINARY, binary, sizeof binary);
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);

    const struct Case {
        const char* what;
        std::wstring name;
        std::u16string passedIn;
        bool result;
        std::u16string value;
    } cases[] = {
        {"a text", L"text", u"", true, u"C:\\Program Files\\MSInfo\\msinfo32.exe"},
        {"a text stored without its NUL is whole", L"no NUL", u"", true,
         u"C:\\Tools\\msinfo32.exe"},
        {"a Japanese path, exactly", L"Japanese", u"", true,
         u"D:\\ツール\\システム情報\\MSINFO32.EXE"},
        {"no NUL carried into the text", L"two NULs", u"", true, u"C:\\a.exe"},
        {"a text longer than 1,024 bytes is whole", L"long", u"", true, text(longPath)},
        {"an empty text", L"empty", u"(in)", true, u""},
        {"an expandable text is filled in", L"expand", u"", true,
         text(windows) + u"\\system32\\msinfo32.exe"},
        {"a number: its bytes from the last, the last 0 dropped", L"dword", u"", true, u"&h001"},
        {"a number after the text passed in", L"big dword", u"x", true, u"&hxABC0"},
        {"another type keeps the text passed in", L"binary", u"(in)", true, u"(in)"},
        {"a missing value", L"none", u"(in)", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string value = c.passedIn;
        EXPECT_EQ(GetKeyValue(HKEY_CURRENT_USER, root.path() + u"\\k", text(c.name), value),
                  c.result)
            << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
    std::u16string value = u"(in)";
    EXPECT_FALSE(GetKeyValue(HKEY_CURRENT_USER, root.path() + u"\\missing", u"PATH", value));
    EXPECT_EQ(value, u"");
}

// The keys are the administrator's: a user who may only read them still gets the answer.
// The access that asks for writing rights as well (0x2003F) is refused on such a key.
TEST(SysInfoWin32, AKeyTheUserMayOnlyReadIsRead) {
    TestKey root;
    root.setText(L"locked", L"PATH", L"C:\\Tools\\msinfo32.exe");
    // Everyone may read; nobody may write (the owner keeps only its implicit rights).
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    HKEY locked = nullptr;
    ASSERT_EQ(RegOpenKeyExW(root.key(), L"locked", 0, WRITE_DAC, &locked), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    RegCloseKey(locked);
    LocalFree(descriptor);

    std::u16string value;
    EXPECT_TRUE(GetKeyValue(HKEY_CURRENT_USER, root.path() + u"\\locked", u"PATH", value));
    EXPECT_EQ(value, u"C:\\Tools\\msinfo32.exe");
    HKEY withWriteRights = nullptr;
    const std::wstring path = wide(root.path()) + L"\\locked";
    const LSTATUS asked = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, 0x2003F, &withWriteRights);
    if (asked == ERROR_SUCCESS) RegCloseKey(withWriteRights);
    EXPECT_EQ(asked, ERROR_ACCESS_DENIED) << "the write-rights access would have failed here";

    // Let the key be removed again.
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    if (RegOpenKeyExW(root.key(), L"locked", 0, WRITE_DAC, &locked) == ERROR_SUCCESS) {
        RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(locked);
    }
    LocalFree(descriptor);
}

// ---- StartSysInfo ---------------------------------------------------------------------

// HKEY_LOCAL_MACHINE of this process is a test key while it lives.
class RedirectedMachineKey {
  public:
    RedirectedMachineKey() {
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_.key()), ERROR_SUCCESS);
    }
    ~RedirectedMachineKey() { RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr); }
    TestKey& key() { return key_; }

  private:
    TestKey key_;
};

struct Started {
    std::vector<std::u16string> programs;
    bool succeeds = true;
    tansaku::ProgramStarter starter() {
        return [this](const std::u16string& program) {
            programs.push_back(program);
            return succeeds;
        };
    }
};

const std::u16string kUnavailable = u"現時点ではｼｽﾃﾑ情報を使用できません";

TEST(SysInfoWin32, TheRegistrysToolIsStartedOrTheBoxShown) {
    const fs::path tools =
        fs::temp_directory_path() / (L"システム情報-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(tools / L"with");
    fs::create_directories(tools / L"without");
    std::ofstream(tools / L"with" / L"MSINFO32.EXE") << "MZ";
    fs::create_directories(tools / L"folder" / L"MSINFO32.EXE");

    const std::wstring msinfo = L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    const std::wstring location = L"SOFTWARE\\Microsoft\\Shared Tools Location";
    const struct Case {
        const char* what;
        std::wstring path;             // the PATH value; empty: none
        std::wstring folder;           // the MSINFO value; empty: none
        bool starts;                   // what the starting call answers
        std::u16string started;        // the program started; empty: none asked for
        bool box;
    } cases[] = {
        {"the first location, not tested first", L"C:\\nowhere\\msinfo32.exe", L"", true,
         u"C:\\nowhere\\msinfo32.exe", false},
        {"the first location before the second", L"C:\\first.exe", (tools / L"with").native(),
         true, u"C:\\first.exe", false},
        {"the first location's program does not start", L"C:\\nowhere\\msinfo32.exe", L"", false,
         u"C:\\nowhere\\msinfo32.exe", true},
        {"only the second location, with the program", L"", (tools / L"with").native(), true,
         text((tools / L"with").native()) + u"\\MSINFO32.EXE", false},
        {"the second location written with a final backslash", L"",
         (tools / L"with").native() + L"\\", true,
         text((tools / L"with").native()) + u"\\MSINFO32.EXE", false},
        {"only the second location, without the program", L"", (tools / L"without").native(),
         true, u"", true},
        {"the second location's MSINFO32.EXE is a folder", L"", (tools / L"folder").native(),
         true, u"", true},
        {"neither location", L"", L"", true, u"", true},
    };
    for (const Case& c : cases) {
        RedirectedMachineKey machine;
        if (!c.path.empty()) machine.key().setText(msinfo, L"PATH", c.path);
        if (!c.folder.empty()) machine.key().setText(location, L"MSINFO", c.folder);
        tansaku::ui::RecordingServices boxes{false};
        tansaku::ui::ScopedServices scope{boxes};
        Started started;
        started.succeeds = c.starts;
        tansaku::StartSysInfo(tansaku::MachineMsInfoSources(), started.starter());
        if (c.started.empty()) {
            EXPECT_TRUE(started.programs.empty()) << c.what;
        } else {
            EXPECT_EQ(started.programs, std::vector<std::u16string>{c.started}) << c.what;
        }
        ASSERT_EQ(boxes.boxes.size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_EQ(boxes.boxes[0].text, kUnavailable);
            EXPECT_EQ(boxes.boxes[0].caption, u"Tansaku");
            EXPECT_EQ(boxes.boxes[0].icon, tansaku::ui::MessageIcon::None);
        }
    }
    std::error_code ignored;
    fs::remove_all(tools, ignored);
}

// The real starting call: a program that is not there does not start (so the box shows);
// one that is, does.
TEST(SysInfoWin32, TheShellStartsTheProgramOrSaysItCannot) {
    EXPECT_FALSE(tansaku::StartDetached(u"C:\\nowhere\\msinfo32.exe"));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // Wine's hostname.exe prints a name and ends.
    EXPECT_TRUE(tansaku::StartDetached(text(system) + u"\\hostname.exe"));

    RedirectedMachineKey machine;
    machine.key().setText(L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH",
                          L"C:\\nowhere\\msinfo32.exe");
    tansaku::ui::RecordingServices boxes{false};
    tansaku::ui::ScopedServices scope{boxes};
    tansaku::StartSysInfo();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kUnavailable);
}

// Wine's own registry: whatever its two locations name is what would be started.
TEST(SysInfoWin32, WinesRegistryNamesWhatItNames) {
    std::u16string path;
    const bool registered =
        GetKeyValue(HKEY_LOCAL_MACHINE, tansaku::MsInfoKey, u"PATH", path) && !path.empty();
    const std::optional<std::u16string> tool =
        tansaku::FindMsInfoTool(tansaku::MachineMsInfoSources());
    if (registered) {
        EXPECT_EQ(tool, path);
    } else {
        // Wine's prefix has the MSINFO key without a PATH and no second location.
        std::u16string folder;
        if (!GetKeyValue(HKEY_LOCAL_MACHINE, tansaku::MsInfoLocationKey, u"MSINFO", folder)) {
            EXPECT_EQ(tool, std::nullopt);
        }
    }
}

}  // namespace
