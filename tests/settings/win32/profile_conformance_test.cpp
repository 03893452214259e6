// SPDX-License-Identifier: MIT
// The INI core reads a value as Windows' own profile reader does: each file of the table
// is written to a temporary folder and read back with GetPrivateProfileStringA under Wine
// (whose reads follow Windows'), then through findProfileValue and profileValueAsRead.
// The test runs with the ANSI code page 932 (a Japanese locale for Wine), as on a Japanese
// PC, so double-byte characters are the system's own. Writes are not compared: Wine's
// profile writer rewrites the whole file, Windows' does not.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "settings/profile_text.h"

namespace {

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
};

std::string japaneseRun(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) text += "\x82\xa0";  // あ
    return text;
}

const ReadCase kCases[] = {
    {"plain", "[Tansaku]\r\nSmtpServer=mail.example.jp\r\n", "Tansaku", "SmtpServer"},
    {"case of section and key", "[tansaku]\r\nsmtpserver=x\r\n", "TANSAKU", "SmtpServer"},
    {"blanks around key and value", "[Tansaku]\r\n  SmtpPort  =   25   \r\n", "Tansaku",
     "SmtpPort"},
    {"tabs around key and value", "[Tansaku]\r\n\tSmtpPort\t=\t25\t\r\n", "Tansaku", "SmtpPort"},
    {"double quotes keep the blanks inside", "[Tansaku]\r\nSubject=\"  monthly  \"\r\n", "Tansaku",
     "Subject"},
    {"one pair of quotes only", "[Tansaku]\r\nSubject=\"\"x\"\"\r\n", "Tansaku", "Subject"},
    {"an opening quote alone stays", "[Tansaku]\r\nSubject=\"x\r\n", "Tansaku", "Subject"},
    {"LF line ends", "[Tansaku]\nTo=a@example.jp\n", "Tansaku", "To"},
    {"CR line ends", "[Tansaku]\rTo=a@example.jp\r", "Tansaku", "To"},
    {"no such key", "[Tansaku]\r\nTo=a\r\n", "Tansaku", "From"},
    {"no such section", "[Other]\r\nTo=a\r\n", "Tansaku", "To"},
    {"only the first section of a name", "[Tansaku]\r\nA=1\r\n[Other]\r\n[Tansaku]\r\nTo=2\r\n",
     "Tansaku", "To"},
    {"only the first line of a key", "[Tansaku]\r\nTo=first\r\nTo=second\r\n", "Tansaku", "To"},
    {"at most 254 bytes", "[Tansaku]\r\nTo=" + std::string(300, 'a') + "\r\n", "Tansaku", "To"},
    {"Japanese value", "[Tansaku]\r\nSubject=\x8c\x8e\x8e\x9f\x95\xf1\x8d\x90\r\n", "Tansaku",
     "Subject"},  // 月次報告
    {"a trail byte that is a backslash", "[Tansaku]\r\nSubject=\x95\x5c\x8e\xa6\r\n", "Tansaku",
     "Subject"},  // 表示
    {"Japanese section and key", "[\x92\x54\x8d\xf5]\r\n\x88\xb6\x90\xe6=x\r\n", "\x92\x54\x8d\xf5",
     "\x88\xb6\x90\xe6"},  // [探索] 宛先
    {"127 double-byte characters fit", "[Tansaku]\r\nTo=" + japaneseRun(127) + "\r\n", "Tansaku",
     "To"},
    {"an equals sign in the value", "[Tansaku]\r\nTo=a=b\r\n", "Tansaku", "To"},
    {"an empty value", "[Tansaku]\r\nTo=\r\n", "Tansaku", "To"},
    {"a comment line", "[Tansaku]\r\n;To=x\r\nTo=y\r\n", "Tansaku", "To"},
    {"blanks inside the brackets", "[ Tansaku ]\r\nTo=y\r\n", "Tansaku", "To"},
    {"text after the closing bracket", "[Tansaku] old\r\nTo=y\r\n", "Tansaku", "To"},
    {"a blank inside the key", "[Tansaku]\r\nSmtp Server=y\r\n", "Tansaku", "Smtp Server"},
    {"keys before any section", "To=z\r\n[Tansaku]\r\nTo=y\r\n", "Tansaku", "To"},
    {"a NUL in an earlier line", std::string("[Tansaku]\r\nTo=a\0b\r\nFrom=c\r\n", 27), "Tansaku",
     "From"},
};

class ProfileConformance : public testing::TestWithParam<ReadCase> {};

TEST(ProfileConformanceSetting, TheAnsiCodePageIs932) { EXPECT_EQ(GetACP(), 932u); }

TEST_P(ProfileConformance, ReadsAsTheSystemReads) {
    const ReadCase& c = GetParam();
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    // A file of this process's own: the cases run in parallel.
    const std::string path = std::string(folder) + "tansaku-conformance-" +
                             std::to_string(GetCurrentProcessId()) + ".ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(c.file.data(), static_cast<std::streamsize>(c.file.size()));
    }
    // A write of nothing empties the profile cache, so the file is read anew.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    char buffer[256] = {};
    const DWORD length =
        GetPrivateProfileStringA(c.section, c.key, "(none)", buffer, 255, path.c_str());
    DeleteFileA(path.c_str());
    const std::string system(buffer, length);

    const auto raw = tansaku::profile::findProfileValue(c.file, c.section, c.key);
    const std::string core = raw ? tansaku::profile::profileValueAsRead(*raw) : "(none)";
    EXPECT_EQ(core, system) << c.name;
}

std::string caseName(const testing::TestParamInfo<ReadCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')
                    ? *p
                    : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileConformance, testing::ValuesIn(kCases), caseName);

}  // namespace
