// SPDX-License-Identifier: MIT
// Main's steps before the main window: the program's folder made current, the settings
// file chosen and read (with and without a file, with keys missing, one named on the
// command line), the help file path, and the start-up error box.
#include "app/start_up/start_up.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/help/help_system.h"
#include "app/start_up/program_folder.h"
#include "base/window/recording_services.h"
#include "settings/settings_file.h"
#include "tests/support/qt_app_environment.h"

// The variable exists only for its initialiser, which registers the environment before main runs
// the tests. googletest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);

namespace fs = std::filesystem;
using namespace tansaku;

namespace {

// Gives each test a temporary tree with an empty "bin" as the program's folder. The code under
// test changes state of the whole process: the current folder, an environment variable and the
// global settings and paths. TearDown puts these back, or one test would decide the result of the
// next.
class AppStartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        program = fs::path(temp.path().toStdString()) / "bin";
        fs::create_directories(program);
        // Recorded before a test calls PrepareProgramState, which changes the current folder.
        start = fs::current_path();
        // Values that no settings file here contains. A setting found empty afterwards was
        // therefore cleared by the code and not merely left alone.
        MailSettings = {u"old", u"old", u"old", u"old", u"old"};
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because the setenv call below may make the pointer from getenv invalid.
        if (xdg) savedConfig = xdg;
        config = fs::path(temp.path().toStdString()) / "config";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set before is removed again. Setting it to an empty text would
        // be a different state.
        if (savedConfig) {
            ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // The process has to leave the temporary tree before the member temp is destroyed and
        // deletes it.
        fs::current_path(start);
        MailSettings = {};
        IniFilePath.clear();
        HelpFilePath().clear();
    }
    // Replaces the whole file, so a loop can write one name again and again. The ASSERT ends only
    // this helper, not the test that called it.
    void write(const fs::path& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.good());
    }
    // Reads the path's bytes as UTF-8, so it suits only names that are valid UTF-8. The Shift-JIS
    // test compares the native bytes instead.
    static std::u16string u16(const fs::path& path) {
        return QString::fromStdString(path.string()).toStdU16String();
    }

    QTemporaryDir temp;
    fs::path program, start, config;
    std::optional<std::string> savedConfig;
    // Must be declared before scope, which is built on it and is destroyed first.
    ui::RecordingServices services{false};
    ui::ScopedServices scope{services};
};

}  // namespace

TEST_F(AppStartUp, NoSettingsFileGivesFiveEmptySettingsAndNoMessage) {
    std::u16string error;
    // No settings file exists, and that counts as success: the program starts with empty settings
    // and shows no box.
    ASSERT_TRUE(PrepareProgramState(program, std::nullopt, error))
        << QString::fromStdU16String(error).toStdString();
    EXPECT_EQ(fs::current_path(), program);
    // Not beside the program, though its folder could be written: nothing is ever made
    // there (an installed program run by root would write into /usr/bin).
    EXPECT_EQ(IniFilePath, config / "tansaku" / "Tansaku.ini");
    EXPECT_EQ(MailSettings.SmtpServer, u"");
    EXPECT_EQ(MailSettings.SmtpPort, u"");
    EXPECT_EQ(MailSettings.From, u"");
    EXPECT_EQ(MailSettings.To, u"");
    EXPECT_EQ(MailSettings.Subject, u"");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(fs::exists(program / "Tansaku.ini"));  // reading writes nothing
}

TEST_F(AppStartUp, TheFiveSettingsAreReadAndMissingKeysAreEmpty) {
    struct Case {
        std::string file;
        MailSettingsRecord expected;
    };
    // The rows run one after another over the same file name. The second sets To and the third
    // expects it empty again, so a value left from an earlier read would be seen. Keys of another
    // section are ignored.
    const Case cases[] = {
        {"[Tansaku]\r\nSmtpServer=smtp.example.jp\r\nSmtpPort=25\r\nFrom=taro@example.jp\r\n"
         "To=hanako@example.jp\r\nSubject=Report\r\n",
         {u"smtp.example.jp", u"25", u"taro@example.jp", u"hanako@example.jp", u"Report"}},
        {"[Other]\nSmtpServer=elsewhere\n[Tansaku]\nTo=a@example.jp; b@example.jp\n",
         {u"", u"", u"", u"a@example.jp; b@example.jp", u""}},
        {"; only a comment\n", {}},
    };
    for (const Case& c : cases) {
        // A file beside the program is used when it exists. The path in the configuration folder
        // applies when it does not, as the test above shows.
        write(program / "Tansaku.ini", c.file);
        std::u16string error;
        ASSERT_TRUE(PrepareProgramState(program, std::nullopt, error));
        EXPECT_EQ(MailSettings.SmtpServer, c.expected.SmtpServer) << c.file;
        EXPECT_EQ(MailSettings.SmtpPort, c.expected.SmtpPort) << c.file;
        EXPECT_EQ(MailSettings.From, c.expected.From) << c.file;
        EXPECT_EQ(MailSettings.To, c.expected.To) << c.file;
        EXPECT_EQ(MailSettings.Subject, c.expected.Subject) << c.file;
    }
    EXPECT_TRUE(services.boxes.empty());
}

// A program unpacked from a Japanese archive into a folder with a Shift-JIS name (テスト).
TEST_F(AppStartUp, AProgramFolderWhoseNameIsNotUtf8FindsItsSettings) {
    // These bytes are not valid UTF-8. Any step that passed the path through a Unicode string
    // would change them, and the folder would not be found.
    program = fs::path(temp.path().toStdString()) / std::string("\x83\x65\x83\x58\x83\x67");
    fs::create_directories(program);
    write(program / "Tansaku.ini", "[Tansaku]\r\nSmtpServer=mail.example.jp\r\n");
    std::u16string error;
    ASSERT_TRUE(PrepareProgramState(program, std::nullopt, error));
    EXPECT_EQ(fs::current_path(), program);
    // Compares the raw bytes, since a conversion could make two different names look equal.
    EXPECT_EQ(IniFilePath.native(), program.native() + "/Tansaku.ini");
    EXPECT_EQ(MailSettings.SmtpServer, u"mail.example.jp");
}

// Without /proc the program's folder comes from the name it was started by, in bytes.
TEST_F(AppStartUp, TheProgramIsFoundByItsStartNameWithoutProc) {
    const fs::path root = fs::path(temp.path().toStdString());
    const fs::path shiftJis = root / std::string("\x83\x65\x83\x58\x83\x67") / "bin";
    fs::create_directories(shiftJis);
    write(shiftJis / "tansaku", "#!/bin/sh\n");
    fs::permissions(shiftJis / "tansaku", fs::perms::owner_all);
    // This folder comes before the right one in the search path, so the search must check the
    // execute permission and not just that the file exists.
    write(program / "tansaku", "not a program");  // no execute permission
    fs::create_directories(root / "links");
    fs::create_symlink(shiftJis / "tansaku", root / "links" / "tansaku");

    // A relative entry, an empty one and a folder with an unusable file all come before the entry
    // that works. The search must pass over them without stopping.
    const std::string path = "relative/bin::" + program.string() + ":" + shiftJis.string();
    // A name with a slash is taken relative to the given folder, and one without is looked up in
    // the path variable. The link gives the file it points to, because settings and help lie
    // beside the real program. An empty name finds nothing even with a good path.
    const struct {
        std::string name;
        std::string pathVariable;
        std::optional<fs::path> expected;
    } cases[] = {
        {shiftJis.string() + "/tansaku", "", shiftJis / "tansaku"},
        {std::string("\x83\x65\x83\x58\x83\x67/bin/tansaku"), "", shiftJis / "tansaku"},
        {"tansaku", path, shiftJis / "tansaku"},  // past the entries that cannot be used
        {"links/tansaku", "", shiftJis / "tansaku"},
        {"tansaku", "relative/bin:" + program.string(), std::nullopt},
        {"bin/missing", "", std::nullopt},
        {"", path, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = ProgramFileFromStartName(c.name, root, c.pathVariable);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(AppStartUp, ASettingsFileNamedOnTheCommandLineIsUsed) {
    const fs::path other = fs::path(temp.path().toStdString()) / "elsewhere" / "mine.ini";
    fs::create_directories(other.parent_path());
    write(other, "[Tansaku]\nSmtpServer=mail.example.jp\nSubject=x\n");
    write(program / "Tansaku.ini", "[Tansaku]\nSmtpServer=not-this-one\n");
    std::u16string error;
    // Both files exist, so this shows that the named one replaces the file beside the program. The
    // two are not merged.
    ASSERT_TRUE(PrepareProgramState(program, other, error));
    EXPECT_EQ(IniFilePath, u16(other));
    EXPECT_EQ(MailSettings.SmtpServer, u"mail.example.jp");
    EXPECT_EQ(MailSettings.Subject, u"x");
}

TEST_F(AppStartUp, HelpIsBesideTheProgramElseInTheInstallTree) {
    std::u16string error;
    ASSERT_TRUE(PrepareProgramState(program, std::nullopt, error));
    // Neither help file exists yet. The path in the install tree, ../share/tansaku/help from the
    // program's folder, is given without a check that the file is there.
    EXPECT_EQ(HelpFilePath(), u16(fs::path(temp.path().toStdString()) / "share" / "tansaku" /
                                  "help" / "index.html"));
    fs::create_directories(program / "help");
    write(program / "help" / "index.html", "<html></html>");
    // The second call chooses again and does not keep the first answer, so help placed beside the
    // program now wins.
    ASSERT_TRUE(PrepareProgramState(program, std::nullopt, error));
    EXPECT_EQ(HelpFilePath(), u16(program / "help" / "index.html"));
}

TEST_F(AppStartUp, AProgramFolderThatCannotBeEnteredIsAStartUpError) {
    std::u16string error;
    // The folder was never created. The error must name it, and the current folder must stay as it
    // was.
    EXPECT_FALSE(PrepareProgramState(program / "gone", std::nullopt, error));
    EXPECT_NE(error.find(u"gone"), std::u16string::npos);
    EXPECT_EQ(fs::current_path(), start);
    ShowStartUpError(error);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].caption),
              QStringLiteral("返信 - Tansaku"));
    EXPECT_TRUE(QString::fromStdU16String(services.boxes[0].text)
                    .startsWith(QStringLiteral("アプリケーションエラー！\r\n")));
    EXPECT_EQ(services.boxes[0].icon, ui::MessageIcon::Exclamation);
}
