// SPDX-License-Identifier: MIT
// The settings file on Windows, under Wine: real files in a temporary folder with a
// Japanese name, read and written through the wide calls; where the file lives (beside
// the program, else %APPDATA%\Tansaku\Tansaku.ini with a Japanese user's APPDATA); boxes
// answered and recorded by the test double of the window services. The program runs with
// the ANSI code page 932, so the system's own profile reader can read the files back.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/window/recording_services.h"
#include "settings/settings_file.h"

namespace fs = std::filesystem;
using tansaku::IniFilePath;
using tansaku::ReadIniValue;
using tansaku::SettingsFileLocation;
using tansaku::SettingsFileProblem;
using tansaku::WriteIniValue;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::u16string text(const fs::path& path) {
    const std::wstring& wide = path.native();
    return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

std::wstring environment(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    if (length == 0 || length >= 32768) return {};
    return std::wstring(value, length);
}

// What the system's own profile reader finds (wide, so the ANSI code page decides how a
// code page 932 file reads).
std::wstring systemRead(const fs::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(section, key, L"(none)", value, 1024, file.c_str());
    return value;
}

const std::string kMonthly = "\x8c\x8e\x8e\x9f\x95\xf1\x8d\x90";  // 月次報告 in code page 932

class SettingsFileWin32 : public testing::Test {
  protected:
    void SetUp() override {
        // A folder of this process's own: the cases run in parallel in one prefix.
        folder = fs::temp_directory_path() /
                 (L"探索の設定-" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        ASSERT_TRUE(fs::create_directories(folder));
        savedAppData = environment(L"APPDATA");
    }
    void TearDown() override {
        IniFilePath.clear();
        SetEnvironmentVariableW(L"APPDATA", savedAppData.empty() ? nullptr : savedAppData.c_str());
        SetCurrentDirectoryW(fs::temp_directory_path().c_str());
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(folder, ignored);
    }

    // Every name in a folder: no temporary file may be left behind.
    static std::vector<std::wstring> names(const fs::path& in) {
        std::vector<std::wstring> found;
        for (const auto& entry : fs::directory_iterator(in)) {
            found.push_back(entry.path().filename().native());
        }
        return found;
    }

    fs::path folder;
    std::wstring savedAppData;
    tansaku::ui::RecordingServices boxes{false};
    tansaku::ui::ScopedServices scope{boxes};
};

TEST_F(SettingsFileWin32, TheAnsiCodePageIs932) { EXPECT_EQ(GetACP(), 932u); }

// The first save makes the folders and the file; the bytes are those the Linux build
// writes, and Windows' own reader reads them.
TEST_F(SettingsFileWin32, TheFirstSaveMakesFoldersAndFileWithTheSameBytesAsOnLinux) {
    const fs::path file = folder / L"山田太郎" / L"AppData" / L"Roaming" / L"Tansaku" / L"Tansaku.ini";
    IniFilePath = file;
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"");
    EXPECT_EQ(SettingsFileProblem(), u"");
    WriteIniValue(u"Tansaku", u"SmtpServer", u"mail.example.jp");
    WriteIniValue(u"Tansaku", u"SmtpPort", u"25");
    WriteIniValue(u"Tansaku", u"Subject", u"月次報告");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(bytesOf(file),
              "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nSmtpPort=25\r\nSubject=" + kMonthly +
                  "\r\n");
    EXPECT_EQ(ReadIniValue(u"tansaku", u"SUBJECT"), u"月次報告");
    EXPECT_EQ(systemRead(file, L"Tansaku", L"Subject"), L"月次報告");
    EXPECT_EQ(systemRead(file, L"Tansaku", L"SmtpPort"), L"25");
    EXPECT_EQ(names(file.parent_path()), std::vector<std::wstring>{L"Tansaku.ini"});
    EXPECT_EQ(tansaku::IniFilePathText(), text(file));
}

TEST_F(SettingsFileWin32, ASaveChangesOneLineAndKeepsTheFilesEncodingAndAttributes) {
    const fs::path file = folder / L"Tansaku.ini";
    IniFilePath = file;
    // Notepad's code page 932 file, with a comment, another section and odd blanks.
    put(file, "; \x90\xdd\x92\xe8\r\n[Other]\r\nTo=x\r\n[Tansaku]\r\n  To = old \r\nFrom=a\r\n");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
    WriteIniValue(u"Tansaku", u"To", u"宛先@example.jp");
    EXPECT_EQ(bytesOf(file),
              "; \x90\xdd\x92\xe8\r\n[Other]\r\nTo=x\r\n[Tansaku]\r\n  To = \x88\xb6\x90\xe6@example.jp\r\n"
              "From=a\r\n");
    EXPECT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // A UTF-8 file (with its byte-order mark) stays UTF-8.
    put(file, "\xEF\xBB\xBF[Tansaku]\r\nSubject=\xE6\x9C\x88\r\n");
    WriteIniValue(u"Tansaku", u"Subject", u"月次報告");
    EXPECT_EQ(bytesOf(file),
              "\xEF\xBB\xBF[Tansaku]\r\nSubject=\xE6\x9C\x88\xE6\xAC\xA1\xE5\xA0\xB1\xE5\x91\x8A\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"月次報告");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(names(folder), std::vector<std::wstring>{L"Tansaku.ini"});
}

// A reader that holds the file open (and lets others write and delete it) does not keep
// the save back: a file that cannot be renamed over is rewritten where it is.
TEST_F(SettingsFileWin32, AFileHeldOpenByAReaderIsReplaced) {
    const fs::path file = folder / L"Tansaku.ini";
    IniFilePath = file;
    put(file, "[Tansaku]\r\nTo=old\r\n");
    HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    WriteIniValue(u"Tansaku", u"To", u"new");
    CloseHandle(reader);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"new");
}

// What is no settings file reads as empty, says why, and a save shows the one box and
// changes nothing.
TEST_F(SettingsFileWin32, WhatCannotBeReadOrWrittenReadsEmptyAndASaveShowsTheBox) {
    const struct Case {
        const char* what;
        void (*make)(const fs::path& file);
        const char16_t* problem;  // the end of SettingsFileProblem's sentence
    } cases[] = {
        {"a folder of that name", [](const fs::path& f) { fs::create_directories(f); },
         u" は通常のファイルではないため、読みませんでした。設定は空です。"},
        {"a read-only file",
         [](const fs::path& f) {
             put(f, "[Tansaku]\r\nTo=kept\r\n");
             SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         nullptr},
        {"a file over 16 MiB",
         [](const fs::path& f) { put(f, "[Tansaku]\r\nTo=x\r\n" + std::string(17 << 20, ';')); },
         u" は大きすぎる (16 MiB を超える) ため、読みませんでした。設定は空です。"},
        {"a file another program holds without sharing",
         [](const fs::path& f) {
             put(f, "[Tansaku]\r\nTo=kept\r\n");
             // Left open until the process ends.
             CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         u" を読み込めませんでした。設定は空です。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = folder / std::to_wstring(n++) / L"Tansaku.ini";
        fs::create_directories(file.parent_path());
        c.make(file);
        IniFilePath = file;
        const std::string before = fs::is_regular_file(file) ? bytesOf(file) : "";
        if (c.problem != nullptr) {
            EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"") << c.what;
            EXPECT_EQ(SettingsFileProblem(), u"設定ファイル " + text(file) + c.problem) << c.what;
        } else {
            EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"kept") << c.what;
        }
        boxes.boxes.clear();
        WriteIniValue(u"Tansaku", u"To", u"new");
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes[0].text, text(file) + u" ファイルの書き込み時にエラーが発生しました。");
        EXPECT_EQ(boxes.boxes[0].caption, u"返信 - Tansaku");
        EXPECT_EQ(boxes.boxes[0].icon, tansaku::ui::MessageIcon::Exclamation);
        if (fs::is_regular_file(file) && c.problem == nullptr) {
            EXPECT_EQ(bytesOf(file), before) << c.what;
        }
        EXPECT_EQ(names(file.parent_path()), std::vector<std::wstring>{L"Tansaku.ini"}) << c.what;
    }
}

// ---- where the file lives ------------------------------------------------------------

TEST_F(SettingsFileWin32, ACopyBesideTheProgramIsUsed) {
    const fs::path program = folder / L"持ち運び" / L"Tansaku";
    fs::create_directories(program);
    put(program / L"Tansaku.ini", "[Tansaku]\r\nTo=stick\r\n");
    SetEnvironmentVariableW(L"APPDATA", (folder / L"roaming").c_str());
    EXPECT_EQ(SettingsFileLocation(program), program / L"Tansaku.ini");
    EXPECT_EQ(SettingsFileLocation(program.native() + L"\\"), program / L"Tansaku.ini");
    // No folder named: the current one.
    ASSERT_TRUE(SetCurrentDirectoryW(program.c_str()));
    IniFilePath = SettingsFileLocation(fs::path());
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"stick");
}

// Without a copy beside the program, the user's own file under %APPDATA% (a Japanese user
// name here); the first save makes its folder and never a file beside the program.
TEST_F(SettingsFileWin32, ElseTheUsersFileUnderAppDataMadeOnTheFirstSave) {
    const fs::path program = folder / L"Program Files" / L"Tansaku";
    fs::create_directories(program);
    const fs::path roaming = folder / L"Users" / L"山田太郎" / L"AppData" / L"Roaming";
    fs::create_directories(roaming);
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", roaming.c_str()));
    const fs::path expected = roaming / L"Tansaku" / L"Tansaku.ini";
    EXPECT_EQ(SettingsFileLocation(program), expected);
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", (roaming.native() + L"\\").c_str()));
    EXPECT_EQ(SettingsFileLocation(program), expected);

    IniFilePath = SettingsFileLocation(program);
    WriteIniValue(u"Tansaku", u"From", u"山田 <yamada@example.jp>");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"From"), u"山田 <yamada@example.jp>");
    EXPECT_EQ(systemRead(expected, L"Tansaku", L"From"), L"山田 <yamada@example.jp>");
    EXPECT_TRUE(names(program).empty());
    // The next start finds the same file.
    EXPECT_EQ(SettingsFileLocation(program), expected);
}

// An APPDATA that is unset or names no absolute folder gives way to the folder the shell
// knows for the role, which in Wine's prefix is the one Wine's APPDATA names.
TEST_F(SettingsFileWin32, WithoutAUsableAppDataTheShellsRoamingFolder) {
    ASSERT_FALSE(savedAppData.empty());
    const fs::path expected = fs::path(savedAppData) / L"Tansaku" / L"Tansaku.ini";
    const fs::path program = folder / L"bin";
    fs::create_directories(program);
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"", L"relative\\folder",
                                 L"\\no-drive"}) {
        SetEnvironmentVariableW(L"APPDATA", value);
        const std::wstring shown = value == nullptr ? L"(unset)" : value;
        EXPECT_EQ(SettingsFileLocation(program), expected) << fs::path(shown).string();
    }
}

}  // namespace
