// The settings file on disk: real files in a temporary folder, message boxes answered and
// recorded by the test double of the window services.

#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/window/recording_services.h"

namespace fs = std::filesystem;
using tansaku::IniFilePath;
using tansaku::ReadIniValue;
using tansaku::WriteIniValue;

namespace {

std::u16string text(const fs::path& path) { return path.u16string(); }

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "Tansaku.ini";
        IniFilePath = text(file);
    }
    void TearDown() override {
        IniFilePath.clear();
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // Every name in the folder: no temporary file may be left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder;
    fs::path file;
    tansaku::ui::RecordingServices boxes{false};
    tansaku::ui::ScopedServices scope{boxes};
};

TEST_F(SettingsFile, WithoutAFileEveryReadIsEmptyAndTheFirstSaveCreatesIt) {
    for (const auto* key : {u"SmtpServer", u"SmtpPort", u"From", u"To", u"Subject"}) {
        EXPECT_EQ(ReadIniValue(u"Tansaku", key), u"");
    }
    WriteIniValue(u"Tansaku", u"SmtpServer", u"mail.example.jp");
    WriteIniValue(u"Tansaku", u"SmtpPort", u"25");
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nSmtpPort=25\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"smtpserver"), u"mail.example.jp");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"Tansaku.ini"});
}

TEST_F(SettingsFile, JapaneseIsStoredInCodePage932AndReadBackUnchanged) {
    const std::u16string subject = u"月次報告 ～ＰＣ情報～";
    WriteIniValue(u"Tansaku", u"Subject", subject);
    EXPECT_EQ(bytesOf(file),
              "[Tansaku]\r\nSubject=\x8c\x8e\x8e\x9f\x95\xf1\x8d\x90 "
              "\x81\x60\x82\x6f\x82\x62\x8f\xee\x95\xf1\x81\x60\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), subject);
}

TEST_F(SettingsFile, AValueIsReadBackWithAtMost254Bytes) {
    std::u16string value(126, u'あ');
    value += u"ab";  // 254 bytes
    WriteIniValue(u"Tansaku", u"Subject", value);
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), value);
    WriteIniValue(u"Tansaku", u"Subject", u"a" + value);  // the last "b" falls off
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"a" + value.substr(0, 127));
    WriteIniValue(u"Tansaku", u"Subject", u"a" + std::u16string(127, u'あ'));
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"a" + std::u16string(126, u'あ'));
}

TEST_F(SettingsFile, OtherSectionsCommentsAndLineEndsStayByteForByte) {
    const std::string lf = "; kept\n[Other]\nSmtpServer=elsewhere\n\n[tansaku]\nTo=a@b\n";
    put(file, lf);
    WriteIniValue(u"Tansaku", u"SmtpServer", u"mail");
    WriteIniValue(u"Tansaku", u"To", u"c@d; e@f");
    EXPECT_EQ(bytesOf(file),
              "; kept\n[Other]\nSmtpServer=elsewhere\n\n[tansaku]\nTo=c@d; e@f\nSmtpServer=mail\n");
    EXPECT_EQ(ReadIniValue(u"Other", u"SmtpServer"), u"elsewhere");

    const std::string crlf = "[Tansaku]\r\nFrom=x\r\n\r\n[Z]\r\nk=v";
    put(file, crlf);
    WriteIniValue(u"Tansaku", u"Subject", u"s");
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nFrom=x\r\nSubject=s\r\n\r\n[Z]\r\nk=v");
}

TEST_F(SettingsFile, ALineBreakOrNulInAValueCannotStartANewLine) {
    WriteIniValue(u"Tansaku", u"Subject", u"a\r\n[Tansaku]\nSmtpServer=evil");
    WriteIniValue(u"Tansaku", u"To", std::u16string(u"x\0y", 3));
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nSubject=a  [Tansaku] SmtpServer=evil\r\nTo=x\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"");
}

TEST_F(SettingsFile, AWriteProtectedFileStaysUnwrittenAndEveryKeyShowsOneBox) {
    const std::string before = "[Tansaku]\r\nSmtpServer=old\r\n";
    put(file, before);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const char16_t* keys[] = {u"SmtpServer", u"SmtpPort", u"From", u"To", u"Subject"};
    for (const auto* key : keys) WriteIniValue(u"Tansaku", key, u"new");

    EXPECT_EQ(bytesOf(file), before);
    ASSERT_EQ(boxes.boxes.size(), std::size(keys));
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, text(file) + u" ファイルの書き込み時にエラーが発生しました。");
        EXPECT_EQ(box.caption, u"返信 - Tansaku");
        EXPECT_EQ(box.icon, tansaku::ui::MessageIcon::Exclamation);
    }
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"old");
    EXPECT_EQ(names(), std::vector<std::string>{"Tansaku.ini"});
}

TEST_F(SettingsFile, AWriteThatCannotBeMadeShowsItsBoxAndTheCallerGoesOn) {
    fs::create_directory(file);  // a folder where the file should be
    WriteIniValue(u"Tansaku", u"To", u"a");
    ASSERT_EQ(boxes.boxes.size(), 1u);

    IniFilePath.clear();
    WriteIniValue(u"Tansaku", u"To", u"a");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes.back().text, u" ファイルの書き込み時にエラーが発生しました。");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"");
}

TEST_F(SettingsFile, TheFileKeepsItsPermissionsAndALinkStaysALink) {
    put(file, "[Tansaku]\r\nTo=a\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteIniValue(u"Tansaku", u"To", u"b");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path link = folder / "link.ini";
    fs::create_symlink("Tansaku.ini", link);
    IniFilePath = text(link);
    WriteIniValue(u"Tansaku", u"From", u"f");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=b\r\nFrom=f\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsFile, AWritableFileInAFolderThatIsNotIsRewrittenWhereItIs) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    put(file, "[Tansaku]\r\nTo=a\r\n");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    WriteIniValue(u"Tansaku", u"To", u"b");
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=b\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsFile, RootWritingAUsersFileLeavesItTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    put(file, "[Tansaku]\r\n");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    WriteIniValue(u"Tansaku", u"To", u"b");
    struct stat facts {};
    ASSERT_EQ(::stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, 65534u);
    EXPECT_EQ(facts.st_gid, 65534u);
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=b\r\n");
}

TEST_F(SettingsFile, TheFirstWriteMakesTheFolders) {
    const fs::path nested = folder / "config" / "tansaku" / "Tansaku.ini";
    IniFilePath = text(nested);
    WriteIniValue(u"Tansaku", u"SmtpPort", u"587");
    EXPECT_EQ(bytesOf(nested), "[Tansaku]\r\nSmtpPort=587\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

// The location: beside the program when possible, else the user's configuration folder.
class SettingsLocation : public SettingsFile {
  protected:
    void SetUp() override {
        SettingsFile::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = ::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        SettingsFile::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SettingsLocation, BesideAProgramInAWritableFolderOrWithAFileThere) {
    EXPECT_EQ(tansaku::SettingsFileLocation(text(folder)), text(folder / "Tansaku.ini"));
    EXPECT_EQ(tansaku::SettingsFileLocation(text(folder) + u"/"), text(folder / "Tansaku.ini"));
}

TEST_F(SettingsLocation, ElseInTheConfigurationFolder) {
    const std::u16string nowhere = text(folder / "no-such-folder");  // cannot be written
    ::setenv("XDG_CONFIG_HOME", (folder / "xdg").c_str(), 1);
    EXPECT_EQ(tansaku::SettingsFileLocation(nowhere), text(folder / "xdg/tansaku/Tansaku.ini"));

    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    const auto fromHome = text(folder / "home/.config/tansaku/Tansaku.ini");
    EXPECT_EQ(tansaku::SettingsFileLocation(nowhere), fromHome);
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(tansaku::SettingsFileLocation(nowhere), fromHome);
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(tansaku::SettingsFileLocation(nowhere), fromHome);
}

TEST_F(SettingsLocation, AReadOnlyProgramFolderWithAFileKeepsThatFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    put(file, "[Tansaku]\r\n");
    ::setenv("XDG_CONFIG_HOME", (folder / "xdg").c_str(), 1);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(tansaku::SettingsFileLocation(text(folder)), text(file));
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove(file);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(tansaku::SettingsFileLocation(text(folder)),
              text(folder / "xdg/tansaku/Tansaku.ini"));
}

}  // namespace
