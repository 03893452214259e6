// SPDX-License-Identifier: MIT
// The settings file on disk: real files in a temporary folder, message boxes answered and
// recorded by the test double of the window services.

#include "settings/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "base/window/recording_services.h"

namespace fs = std::filesystem;
using tansaku::IniFilePath;
using tansaku::ReadIniValue;
using tansaku::WriteIniValue;

namespace {

// Runs the reading, writing and locating of the settings file against real files and compares the
// exact bytes left on disk. IniFilePath is shared by the whole process and tells ReadIniValue and
// WriteIniValue which file to use, so each test sets it in a temporary folder of its own and
// clears it afterwards. A failed write does not come back as a result but as a message box, which
// the fixture's recording services collect for the tests to count. The location tests also change
// XDG_CONFIG_HOME and HOME, which decide the path when no file lies beside the program, and put
// them back. Some tests depend on file permissions and take another course under root.
std::u16string text(const fs::path& path) { return path.u16string(); }

// Binary mode, so that CR LF and bytes outside ASCII arrive as they are on disk. A file that
// cannot be opened gives "", the same as an empty one.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that ends with the statement, so the bytes are flushed and the file is
// closed before the next call reads it.
void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder, an IniFilePath that points to a file not yet there, and recorded message boxes
// for every test. A test that needs a file puts it there itself.
class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the folder's name may be taken from
        // pattern only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "Tansaku.ini";
        IniFilePath = text(file);
    }
    // Also runs after a failed assertion, when a test may have stopped before it undid its own
    // changes.
    void TearDown() override {
        IniFilePath.clear();
        std::error_code ignored;
        // A folder without write permission would not let its entries be deleted. The error_code
        // overloads keep a failure here from throwing out of the teardown.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // Every name in the folder: no temporary file may be left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        // The directory gives its entries in no fixed order; sorting makes the result comparable
        // with a list.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder;
    fs::path file;
    // Declared before scope, which is built from it: members are created in this order and
    // destroyed in reverse, so the recorder outlives the scope that refers to it.
    tansaku::ui::RecordingServices boxes{false};
    tansaku::ui::ScopedServices scope{boxes};
};

// The first save writes the heading and its key, the second finds the heading and adds its line
// behind the first key. The read with a lower-case name shows that keys match without regard to
// case.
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
    // The ～ here is U+FF5E, which code page 932 stores as 81 60. A conversion by a plain Shift_JIS
    // table turns these bytes into U+301C instead, and the read would no longer equal what was
    // written.
    const std::u16string subject = u"月次報告 ～ＰＣ情報～";
    WriteIniValue(u"Tansaku", u"Subject", subject);
    EXPECT_EQ(bytesOf(file),
              "[Tansaku]\r\nSubject=\x8c\x8e\x8e\x9f\x95\xf1\x8d\x90 "
              "\x81\x60\x82\x6f\x82\x62\x8f\xee\x95\xf1\x81\x60\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), subject);
}

TEST_F(SettingsFile, AValueIsReadBackWithAtMost254Bytes) {
    // 126 characters of 2 bytes are 252, and "ab" fills up to 254.
    std::u16string value(126, u'あ');
    value += u"ab";  // 254 bytes
    WriteIniValue(u"Tansaku", u"Subject", value);
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), value);
    WriteIniValue(u"Tansaku", u"Subject", u"a" + value);  // the last "b" falls off
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"a" + value.substr(0, 127));
    // 1 + 127 * 2 = 255 bytes: the last あ would end one byte past the limit and goes whole, which
    // leaves 253 bytes.
    WriteIniValue(u"Tansaku", u"Subject", u"a" + std::u16string(127, u'あ'));
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"a" + std::u16string(126, u'あ'));
}

TEST_F(SettingsFile, OtherSectionsCommentsAndLineEndsStayByteForByte) {
    const std::string lf = "; kept\n[Other]\nSmtpServer=elsewhere\n\n[tansaku]\nTo=a@b\n";
    put(file, lf);
    // The key exists, but in [Other]; it has to be added under [tansaku], whose heading matches in
    // spite of its lower case.
    WriteIniValue(u"Tansaku", u"SmtpServer", u"mail");
    // A semicolon starts a comment at the beginning of a line; inside a value it is text and must
    // come back.
    WriteIniValue(u"Tansaku", u"To", u"c@d; e@f");
    EXPECT_EQ(bytesOf(file),
              "; kept\n[Other]\nSmtpServer=elsewhere\n\n[tansaku]\nTo=c@d; e@f\nSmtpServer=mail\n");
    EXPECT_EQ(ReadIniValue(u"Other", u"SmtpServer"), u"elsewhere");

    const std::string crlf = "[Tansaku]\r\nFrom=x\r\n\r\n[Z]\r\nk=v";
    put(file, crlf);
    WriteIniValue(u"Tansaku", u"Subject", u"s");
    // The new line goes in front of the blank line that separates the sections, and the last line,
    // which had no line end, does not gain one.
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nFrom=x\r\nSubject=s\r\n\r\n[Z]\r\nk=v");
}

TEST_F(SettingsFile, ALineBreakOrNulInAValueCannotStartANewLine) {
    WriteIniValue(u"Tansaku", u"Subject", u"a\r\n[Tansaku]\nSmtpServer=evil");
    // The explicit length carries the NUL into the string; without it the value would be plain "x"
    // and the test would show nothing.
    WriteIniValue(u"Tansaku", u"To", std::u16string(u"x\0y", 3));
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nSubject=a  [Tansaku] SmtpServer=evil\r\nTo=x\r\n");
    // The text "SmtpServer=evil" is in the file, but inside the line of Subject, so no key of that
    // name is found.
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"");
}

TEST_F(SettingsFile, AWriteProtectedFileStaysUnwrittenAndEveryKeyShowsOneBox) {
    const std::string before = "[Tansaku]\r\nSmtpServer=old\r\n";
    put(file, before);
    // The read-only mode has to be respected for root as well, since this test does not skip for
    // it although the system would let root open the file for writing.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const char16_t* keys[] = {u"SmtpServer", u"SmtpPort", u"From", u"To", u"Subject"};
    for (const auto* key : keys) WriteIniValue(u"Tansaku", key, u"new");

    EXPECT_EQ(bytesOf(file), before);
    // No box is held back after the first: five failed keys give five boxes, and each failure
    // leaves the caller free to try the next key.
    ASSERT_EQ(boxes.boxes.size(), std::size(keys));
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, text(file) + u" ファイルの書き込み時にエラーが発生しました。");
        EXPECT_EQ(box.caption, u"返信 - Tansaku");
        EXPECT_EQ(box.icon, tansaku::ui::MessageIcon::Exclamation);
    }
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"old");
    EXPECT_EQ(names(), std::vector<std::string>{"Tansaku.ini"});
}

// Two targets that can never be written, a folder and an empty path. Neither throws, and each adds
// one box.
TEST_F(SettingsFile, AWriteThatCannotBeMadeShowsItsBoxAndTheCallerGoesOn) {
    fs::create_directory(file);  // a folder where the file should be
    WriteIniValue(u"Tansaku", u"To", u"a");
    ASSERT_EQ(boxes.boxes.size(), 1u);

    IniFilePath.clear();
    WriteIniValue(u"Tansaku", u"To", u"a");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // The message begins with the path, so with an empty one only the blank that follows it is
    // left in front.
    EXPECT_EQ(boxes.boxes.back().text, u" ファイルの書き込み時にエラーが発生しました。");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"");
}

TEST_F(SettingsFile, TheFileKeepsItsPermissionsAndALinkStaysALink) {
    put(file, "[Tansaku]\r\nTo=a\r\n");
    // Mode 0640, unlike what a newly created file usually gets, so a save that swapped in a new
    // file without copying the mode would be noticed.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteIniValue(u"Tansaku", u"To", u"b");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path link = folder / "link.ini";
    // The target is relative and resolves inside the folder. A save that renamed a new file over
    // the link's own name would turn the link into a regular file and leave Tansaku.ini without
    // the new key.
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
    // Without write permission on the folder no second file can be created there or renamed into
    // place, but the existing file can still be opened and written.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    WriteIniValue(u"Tansaku", u"To", u"b");
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=b\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsFile, RootWritingAUsersFileLeavesItTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    put(file, "[Tansaku]\r\n");
    // A save that replaces the file with one created by root would change its owner and group, and
    // the user could then lose access to their own settings; both must survive.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    WriteIniValue(u"Tansaku", u"To", u"b");
    struct stat facts {};
    ASSERT_EQ(::stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, 65534u);
    EXPECT_EQ(facts.st_gid, 65534u);
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=b\r\n");
}

TEST_F(SettingsFile, TheFirstWriteMakesTheFolders) {
    // Neither "config" nor "tansaku" exists yet, so two levels have to be created before the file
    // can be.
    const fs::path nested = folder / "config" / "tansaku" / "Tansaku.ini";
    IniFilePath = text(nested);
    WriteIniValue(u"Tansaku", u"SmtpPort", u"587");
    EXPECT_EQ(bytesOf(nested), "[Tansaku]\r\nSmtpPort=587\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A FIFO (or a folder, or a device) where the file should be: the read never waits, the
// values are empty, the terminal is told why, and a save refuses it with its box.
TEST_F(SettingsFile, AFifoIsNoSettingsFileAndNeverBlocks) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Done on another thread so that the test can give up waiting. The future returned by
    // std::async waits for its thread when destroyed, so a read stuck in open would hang the test
    // even on the way out.
    auto read = std::async(std::launch::async, [] { return ReadIniValue(u"Tansaku", u"To"); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so that the test fails instead of hanging.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        read.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "reading a FIFO waited for a writer";
    }
    EXPECT_EQ(read.get(), u"");
    EXPECT_EQ(tansaku::SettingsFileProblem(),
              u"設定ファイル " + text(file) +
                  u" は通常のファイルではないため、読みませんでした。設定は空です。");
    WriteIniValue(u"Tansaku", u"To", u"a");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The save must leave the FIFO in place as well; replacing it with a regular file would count
    // as a write to something that is no settings file.
    EXPECT_TRUE(fs::is_fifo(file));
}

// Three states are told apart: a missing or readable file is no problem and gives "", something
// that is not a regular file gives one text, and a file that may not be read gives another.
TEST_F(SettingsFile, TheProblemNamesAFileThatCannotBeReadAndOnlyThat) {
    EXPECT_EQ(tansaku::SettingsFileProblem(), u"");  // missing: simply no settings yet
    put(file, "[Tansaku]\r\nTo=a\r\n");
    EXPECT_EQ(tansaku::SettingsFileProblem(), u"");
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(tansaku::SettingsFileProblem(),
              u"設定ファイル " + text(file) +
                  u" は通常のファイルではないため、読みませんでした。設定は空です。");
    fs::remove(file);
    // Root can read a file whatever its mode, so this part would find no problem to report.
    if (::geteuid() != 0) {
        put(file, "[Tansaku]\r\nTo=a\r\n");
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(tansaku::SettingsFileProblem(),
                  u"設定ファイル " + text(file) + u" を読み込めませんでした。設定は空です。");
        EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"");
    }
}

// What every Linux editor and today's Notepad write: read as UTF-8, written back as UTF-8.
TEST_F(SettingsFile, AUtf8FileIsReadAndWrittenBackInUtf8) {
    const std::string month = "\xE6\x9C\x88\xE6\xAC\xA1\xE5\xA0\xB1\xE5\x91\x8A";  // 月次報告
    // Without the mark it is the Japanese value of Subject that makes the file count as UTF-8;
    // with it the mark alone would do. Both must be written back in the form they had.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        put(file, mark + "[Tansaku]\r\nSubject=" + month + "\r\nTo=a\r\n");
        EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"月次報告");
        EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"a");
        WriteIniValue(u"Tansaku", u"To", u"宛先");
        WriteIniValue(u"Tansaku", u"From", u"ｆｒｏｍ");
        EXPECT_EQ(bytesOf(file), mark + "[Tansaku]\r\nSubject=" + month +
                                     "\r\nTo=\xE5\xAE\x9B\xE5\x85\x88\r\n"
                                     "From=\xEF\xBD\x86\xEF\xBD\x92\xEF\xBD\x8F\xEF\xBD\x8D\r\n");
        EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"宛先");
    }
    // Marked but still all ASCII: a Japanese value keeps the file UTF-8.
    put(file, "\xEF\xBB\xBF[Tansaku]\r\n");
    // Without the mark this file would be pure ASCII, count as code page 932 and get the value in
    // that encoding, which would contradict the mark at its start.
    WriteIniValue(u"Tansaku", u"Subject", u"件名");
    EXPECT_EQ(bytesOf(file), "\xEF\xBB\xBF[Tansaku]\r\nSubject=\xE4\xBB\xB6\xE5\x90\x8D\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A code page 932 file keeps every byte a save does not change, bytes that are no text
// at all included; an ASCII file stays code page 932 too.
TEST_F(SettingsFile, ACodePage932FileStaysCodePage932ByteForByte) {
    // FF 80 A0 after あ is no valid text in code page 932. A save that decoded the whole file and
    // encoded it again could not give these bytes back, so a write has to work on the bytes and
    // convert just the new value.
    const std::string before =
        "; \x90\xdd\x92\xe8\r\n[Other]\r\nName=\x82\xa0\xff\x80\xa0\r\n\r\n"
        "[Tansaku]\r\nSubject=\x8c\x8e\x8e\x9f\r\nTo=a\r\n";
    put(file, before);
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"月次");
    WriteIniValue(u"Tansaku", u"To", u"宛先");
    EXPECT_EQ(bytesOf(file),
              "; \x90\xdd\x92\xe8\r\n[Other]\r\nName=\x82\xa0\xff\x80\xa0\r\n\r\n"
              "[Tansaku]\r\nSubject=\x8c\x8e\x8e\x9f\r\nTo=\x88\xb6\x90\xe6\r\n");

    put(file, "[Tansaku]\r\nTo=a\r\n");
    // The new value turns the ASCII file into a code page 932 one. The next read recognizes it
    // because 8C cannot start a UTF-8 character.
    WriteIniValue(u"Tansaku", u"Subject", u"月次");
    EXPECT_EQ(bytesOf(file), "[Tansaku]\r\nTo=a\r\nSubject=\x8c\x8e\x8e\x9f\r\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), u"月次");
}

// The 254 bytes a read keeps are bytes of code page 932 whatever the file's encoding, so
// that what the settings dialog accepts comes back whole.
TEST_F(SettingsFile, AUtf8ValueIsCutWhereItsCodePageFormReaches254Bytes) {
    std::string utf8;
    // 127 characters take 381 bytes in the file but 254 in code page 932, so a limit counted on
    // the file's bytes would cut Subject far too early.
    for (int i = 0; i < 127; ++i) utf8 += "\xE3\x81\x82";  // あ: 3 bytes here, 2 in 932
    put(file, "[Tansaku]\nSubject=" + utf8 + "\nTo=" + utf8 + "a\nFrom=a" + utf8 + "\n");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"Subject"), std::u16string(127, u'あ'));
    // The added "a" is byte 255 in code page 932 and falls off.
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), std::u16string(127, u'あ'));
    // Here the leading "a" shifts the last あ to bytes 254 and 255, so it is dropped whole.
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"From"), u"a" + std::u16string(126, u'あ'));
}

TEST_F(SettingsFile, ANulInTheFileEndsTheValue) {
    // The length 57 covers the NUL and all that follows: 11 bytes of heading, 27 for the
    // SmtpServer line and 19 for the To line, line ends included. It has to change along with the
    // text.
    put(file, std::string("[Tansaku]\r\nSmtpServer=127.0.0.1\0junk\r\nTo='a@example.jp'\r\n", 57));
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"127.0.0.1");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"a@example.jp");
}

// The location: beside the program when possible, else the user's configuration folder.
class SettingsLocation : public SettingsFile {
  protected:
    // Runs after the base has made the folder, and before a test touches the two variables.
    void SetUp() override {
        SettingsFile::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = ::getenv(name);
            // Copied at once, as the pointer from getenv may no longer hold after a setenv. An
            // unset variable is kept as nullopt, apart from one set to an empty text.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            // A variable that was not set before is removed again instead of being left empty, so
            // later tests in the process see the environment they started with.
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

TEST_F(SettingsLocation, BesideTheProgramOnlyWhenTheFileIsThere) {
    ::setenv("XDG_CONFIG_HOME", (folder / "xdg").c_str(), 1);
    // A writable program folder without the file (root's /usr/bin, ~/.local/bin) gets
    // nothing new: the user's configuration folder is used.
    EXPECT_EQ(tansaku::SettingsFileLocation(folder), folder / "xdg/tansaku/Tansaku.ini");
    put(file, "[Tansaku]\r\n");
    EXPECT_EQ(tansaku::SettingsFileLocation(folder), file);
    // A program folder given with a slash at its end leads to the same file.
    EXPECT_EQ(tansaku::SettingsFileLocation(folder.string() + "/"), file);
}

TEST_F(SettingsLocation, WithoutAHomeThereIsNoFileAndASaveCreatesNothing) {
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/", 1);
    // There is no "bin" folder, so no file lies beside the program, and a HOME of "/" does not
    // count as a home: no place is left and the path comes back empty.
    IniFilePath = tansaku::SettingsFileLocation(folder / "bin");
    ASSERT_TRUE(IniFilePath.empty());
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"To"), u"");
    WriteIniValue(u"Tansaku", u"To", u"a");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // This is where a HOME of "/" would have led if it had been taken as an ordinary home.
    EXPECT_FALSE(fs::exists("/.config/tansaku/Tansaku.ini"));
}

// A Shift-JIS folder name (テスト) from a Japanese archive: its bytes are not UTF-8 and
// must reach open() as they are.
TEST_F(SettingsLocation, AProgramFolderWhoseNameIsNotUtf8KeepsItsFile) {
    // Built from a std::string, so the bytes enter the path unconverted; a u16string could not
    // carry them.
    const fs::path program = folder / std::string("\x83\x65\x83\x58\x83\x67");
    fs::create_directory(program);
    put(program / "Tansaku.ini", "[Tansaku]\r\nSmtpServer=mail.example.jp\r\n");
    IniFilePath = tansaku::SettingsFileLocation(program);
    // Compares the native bytes, because a conversion to UTF-16 and back would not preserve this
    // name.
    EXPECT_EQ(IniFilePath.native(), program.native() + "/Tansaku.ini");
    EXPECT_EQ(ReadIniValue(u"Tansaku", u"SmtpServer"), u"mail.example.jp");
    WriteIniValue(u"Tansaku", u"To", u"a@example.jp");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(bytesOf(program / "Tansaku.ini"),
              "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nTo=a@example.jp\r\n");
    // Only the program's folder is there, so the save did not create a second one under a
    // converted name.
    EXPECT_EQ(names(), std::vector<std::string>{"\x83\x65\x83\x58\x83\x67"});
    // Shown with U+FFFD for the bytes that are no UTF-8, never used that way.
    EXPECT_EQ(tansaku::IniFilePathText().find(u"Tansaku.ini"),
              tansaku::IniFilePathText().size() - 11);
}

TEST_F(SettingsLocation, ElseInTheConfigurationFolder) {
    const fs::path nowhere = folder / "no-such-folder";
    ::setenv("XDG_CONFIG_HOME", (folder / "xdg").c_str(), 1);
    EXPECT_EQ(tansaku::SettingsFileLocation(nowhere), folder / "xdg/tansaku/Tansaku.ini");

    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // HOME alone leads to its .config folder. The assertions below expect this same path when
    // XDG_CONFIG_HOME is relative or empty, as if it were not set.
    const auto fromHome = folder / "home/.config/tansaku/Tansaku.ini";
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
    // The folder can be searched but not written. The file in it keeps its own mode, so it stays
    // the chosen one.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(tansaku::SettingsFileLocation(folder), file);
    // Deleting a file needs write permission on its folder, so the permission is given back for
    // the removal and taken away again.
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove(file);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // With the file gone the folder offers nothing to keep, and the choice moves to the
    // configuration folder.
    EXPECT_EQ(tansaku::SettingsFileLocation(folder), folder / "xdg/tansaku/Tansaku.ini");
}

}  // namespace
