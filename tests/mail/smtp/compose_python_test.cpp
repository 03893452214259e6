// SPDX-License-Identifier: MIT
// The composed message read back by an independent parser: Python's email package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "mail/smtp/compose_message.h"

namespace {

namespace fs = std::filesystem;

// Sends composed messages through a Python script and compares what it read back with what went
// in. parse() does the work: it composes, checks line lengths, writes message.eml and runs the
// script, which leaves one small file for each result under out/. Only then do text(), for
// UTF-16LE results, and bytes(), for raw ones, have something to read. Attachments made by write()
// lie beside out/, not in it, so out/ can be emptied between messages without losing them.
class EncComposePython : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs side by side from sharing a directory.
        dir_ = fs::temp_directory_path() /
               ("enc_compose_py_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This makes dir_ too, which write() and parse() need before they can create files in it.
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file that cannot be opened reads as an empty string, so a missing result looks the same as
    // an empty one.
    std::string bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A UTF-16LE file written by the parser script.
    std::u16string text(const std::string& name) {
        std::string b = bytes(dir_ / "out" / name);
        std::u16string out;
        // The low byte comes first: 71 5C gives 0x5C71, 山. The casts to unsigned char keep bytes
        // from 0x80 up from being sign-extended over the other half. Testing i + 1 rather than i
        // drops an odd last byte and holds for an empty file.
        for (std::size_t i = 0; i + 1 < b.size(); i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                                static_cast<unsigned char>(b[i + 1]) << 8));
        return out;
    }
    // The stream is a temporary, so the data is flushed and the file closed before the path is
    // returned. The result is in the form SmtpFile takes; several are joined with commas.
    std::u16string write(const std::string& name, const std::string& data) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << data;
        return hikyaku::fileNameText(p.string());
    }

    // Composes, writes the message in its code page form and lets Python parse it.
    void parse(const hikyaku::SendRequest& r) {
        hikyaku::ComposedMessage m;
        std::u16string error;
        // A failed ASSERT leaves parse() only, not the test that called it. A caller that loops
        // has to ask HasFatalFailure() itself.
        ASSERT_TRUE(hikyaku::ComposeMessage(r, m, error));
        const std::string wire = hikyaku::cp932::encode(m.MailText);
        // No line of any message passes 998 octets (RFC 5322).
        for (std::size_t start = 0, end; (end = wire.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            ASSERT_LE(end - start, 998u) << wire.substr(start, 60);
        // The temporary stream closes at the end of this statement, so the script finds the whole
        // message on disk.
        std::ofstream(dir_ / "message.eml", std::ios::binary) << wire;
        // The single quotes hold each path together as one shell argument even when it contains
        // spaces.
        std::string cmd = "/usr/bin/python3 '" TEST_SOURCE_DIR "/compose_parse.py' '" +
                          (dir_ / "message.eml").string() + "' '" + (dir_ / "out").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    fs::path dir_;
};

// Fills in the fields the tests share. Subject, message and files stay empty for each test to set.
hikyaku::SendRequest request() {
    hikyaku::SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"yamada@example.jp";
    r.SmtpFromName = u"山田太郎";
    r.SmtpTo = u"suzuki@example.jp";
    r.PopupMessageFlag = u"0";
    r.AutoRun = r.AutoExit = u"1";
    r.TimedOut = u"30";
    return r;
}

TEST_F(EncComposePython, SimpleJapaneseMessage) {
    auto r = request();
    r.SmtpSubject = u"PC情報のお知らせ：システム構成と各ドライブの空き容量について（定期報告）";
    r.SmtpMessage = u"お世話になっております。\r\n.\r\nﾃｽﾄ結果は以下の通りです。\nOS: Linux\r\n";
    parse(r);
    // A run of Japanese is set off from the ASCII before it by one space.
    EXPECT_EQ(text("subject"), u"PC " + r.SmtpSubject.substr(2));
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    EXPECT_EQ(text("from_addr"), r.SmtpFrom);
    EXPECT_EQ(text("to"), r.SmtpTo);
    EXPECT_EQ(text("content_type"), u"text/plain;iso-2022-jp");
    // Line ends come back as LF, and half-width kana as full-width. The text ends in two breaks
    // because the message already ended in one and the simple layout adds its own.
    EXPECT_EQ(text("body"),
              u"お世話になっております。\n.\nテスト結果は以下の通りです。\nOS: Linux\n\n");
    EXPECT_EQ(bytes(dir_ / "out" / "count"), "0");
}

TEST_F(EncComposePython, AsciiMessage) {
    auto r = request();
    r.SmtpFromName = u"Yamada Taro";
    r.SmtpSubject = u"Weekly report";
    r.SmtpMessage = u"Hello,\r\nall fine.";
    parse(r);
    EXPECT_EQ(text("subject"), r.SmtpSubject);
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    EXPECT_EQ(text("content_type"), u"text/plain;us-ascii");
    EXPECT_EQ(text("body"), u"Hello,\nall fine.\n");
}

TEST_F(EncComposePython, AttachmentsByteForByte) {
    // The fixed seed gives the same bytes on each run, so a mismatch can be repeated.
    std::mt19937 gen(3);
    std::string big(300000, '\0');
    for (auto& c : big) c = static_cast<char>(gen());
    const std::string small = "PC情報\r\n";
    auto r = request();
    r.SmtpSubject = u"添付ファイル";
    r.SmtpMessage = u"ファイルを二つ添付します。";
    r.SmtpFile =
        write("report.bin", big) + u"," + write("note.txt", small) + u"," + write("empty.dat", "");
    parse(r);
    EXPECT_EQ(text("subject"), r.SmtpSubject);
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    // The line break before a delimiter belongs to the delimiter.
    EXPECT_EQ(text("body"), u"ファイルを二つ添付します。");
    // An empty att2.bin would read the same as a missing one, so the count has to show that the
    // third attachment exists.
    ASSERT_EQ(bytes(dir_ / "out" / "count"), "3");
    EXPECT_EQ(text("att0.name"), u"report.bin");
    EXPECT_EQ(text("att1.name"), u"note.txt");
    EXPECT_EQ(text("att2.name"), u"empty.dat");
    EXPECT_EQ(bytes(dir_ / "out" / "att0.bin"), big);
    EXPECT_EQ(bytes(dir_ / "out" / "att1.bin"), small);
    EXPECT_EQ(bytes(dir_ / "out" / "att2.bin"), "");
}

std::u16string repeat(std::u16string_view s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// For comparing texts when it does not matter where long lines were broken.
std::u16string withoutLineBreaks(std::u16string s) {
    std::erase(s, u'\n');
    std::erase(s, u'\r');
    return s;
}

// Texts that try to change the message's structure, and texts too long for a line: the
// parser sees no defect, one sender, every recipient, the parts composed and the texts.
TEST_F(EncComposePython, CallerTextsCannotChangeTheStructure) {
    // The bytes hold no zero, so they can be compared with a plain string literal below.
    const std::u16string one = write("one.bin", "\x01\x02\x03");
    std::u16string many;
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        many += (i ? u";r" : u"r") + std::u16string(n.begin(), n.end()) + u"@example.jp";
    }
    // The expected columns hold the text as the parser returns it, which may differ from what was
    // given: 山田¥ comes back as 山田, a space and a backslash. An empty expectTo means the recipients
    // are checked by number and last entry instead. Without an attachment the body gains a final
    // line break; with one it does not.
    const struct {
        const char* name;
        std::u16string fromName, to, subject, message, files;
        std::u16string expectName, expectTo, expectSubject, expectBody;
        const char* parts;
    } rows[] = {
        {"a body that closes the multipart", u"Yamada", u"s@example.jp", u"Hi",
         u"Hello\n--HikyakuBin Attachment Boundary--\nbye", one, u"Yamada", u"s@example.jp", u"Hi",
         u"Hello\n--HikyakuBin Attachment Boundary--\nbye", "2"},
        {"a body that forges a part", u"Yamada", u"s@example.jp", u"Hi",
         u"a\r\n--HikyakuBin Attachment Boundary\r\nContent-Type: application/octet-stream; "
         u"name=\"evil.exe\"\r\nContent-Transfer-Encoding: base64\r\n\r\nTVo=",
         one, u"Yamada", u"s@example.jp", u"Hi",
         u"a\n--HikyakuBin Attachment Boundary\nContent-Type: application/octet-stream; "
         u"name=\"evil.exe\"\nContent-Transfer-Encoding: base64\n\nTVo=",
         "2"},
        {"a display name that forges the sender", u"Boss\" <ceo@bank.jp>, \"x", u"s@example.jp",
         u"Hi", u"x", u"", u"Boss\" <ceo@bank.jp>, \"x", u"s@example.jp", u"Hi", u"x\n", "1"},
        {"a yen sign before the closing quote", u"山田¥", u"s@example.jp", u"Hi", u"x", u"",
         u"山田 \\", u"s@example.jp", u"Hi", u"x\n", "1"},
        {"recipients with spaces and empty entries", u"Y", u" a@x.jp; b@y.jp ;;c@z.jp;", u"Hi",
         u"x", u"", u"Y", u"a@x.jp\nb@y.jp\nc@z.jp", u"Hi", u"x\n", "1"},
        {"5,000 recipients", u"Y", many, u"Hi", u"x", u"", u"Y", u"", u"Hi", u"x\n", "1"},
        {"a subject of 3,000 characters without a space", u"Y", u"s@example.jp",
         repeat(u"abcdefghij", 300), u"x", u"", u"Y", u"s@example.jp", repeat(u"abcdefghij", 300),
         u"x\n", "1"},
        {"a long run between other words", u"Y", u"s@example.jp",
         u"Re: " + repeat(u"x", 1500) + u"件名 end", u"x", u"", u"Y", u"s@example.jp",
         // The long run comes back exactly; the word of 件名 is followed by a space of its
         // own, as every Japanese word is.
         u"Re: " + repeat(u"x", 1500) + u"件名  end", u"x\n", "1"},
        {"a display name of 2,000 characters", repeat(u"n", 2000), u"s@example.jp", u"Hi", u"x",
         u"", repeat(u"n", 2000), u"s@example.jp", u"Hi", u"x\n", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Emptied for each row, so that a result left by the row before cannot satisfy this one.
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        auto q = request();
        q.SmtpFromName = r.fromName;
        q.SmtpTo = r.to;
        q.SmtpSubject = r.subject;
        q.SmtpMessage = r.message;
        q.SmtpFile = r.files;
        parse(q);
        // Without a parsed message the checks below would only report missing results.
        if (HasFatalFailure()) return;
        EXPECT_EQ(text("from_addr"), q.SmtpFrom);
        EXPECT_EQ(text("from_name"), r.expectName);
        if (!r.expectTo.empty()) {
            EXPECT_EQ(text("to"), r.expectTo);
        } else {
            std::u16string to = text("to");
            // The addresses are separated by line breaks, so 5,000 of them have 4,999 between
            // them.
            EXPECT_EQ(std::count(to.begin(), to.end(), u'\n'), 4999);
            EXPECT_EQ(to.substr(to.size() - 16), u"r4999@example.jp");
        }
        EXPECT_EQ(text("subject"), r.expectSubject);
        EXPECT_EQ(text("body"), r.expectBody);
        EXPECT_EQ(bytes(dir_ / "out" / "parts"), r.parts);
        if (!r.files.empty()) {
            EXPECT_EQ(text("att0.name"), u"one.bin");
            EXPECT_EQ(bytes(dir_ / "out" / "att0.bin"), "\x01\x02\x03");
        }
    }
}

TEST_F(EncComposePython, LongBodyLinesAreBrokenAndReadBack) {
    auto r = request();
    r.SmtpSubject = u"長い行";
    // Each あ takes two octets in ISO-2022-JP and code page 932 alike, so 3,000 make 6,000 and need
    // at least seven lines of 998. The second line sits exactly on the limit and must not be
    // broken.
    const std::u16string kana = repeat(u"あ", 3000), exact(998, u'x');
    r.SmtpMessage = kana + u"\r\n" + exact;
    // With an attachment the text is a part of its own and gains no final line break, so the body
    // ends with the last x. The substr below counts on that.
    r.SmtpFile = write("one.bin", "1");
    parse(r);
    const std::u16string body = text("body");
    // Only the characters must survive; the places of the breaks are left to the composer.
    EXPECT_EQ(withoutLineBreaks(body), kana + exact);
    // The 998 octets of the ASCII line arrive as one line (the last of the text part).
    EXPECT_EQ(body.substr(body.size() - exact.size() - 1), u"\n" + exact);
    EXPECT_GT(std::count(body.begin(), body.end(), u'\n'), 3);
}

TEST_F(EncComposePython, AttachmentNameWithQuoteAndBackslash) {
    auto r = request();
    r.SmtpSubject = u"Hi";
    r.SmtpMessage = u"x";
    // Both characters are legal in a Linux file name but special inside a quoted header parameter,
    // so they come back intact only if they were escaped there.
    r.SmtpFile = write("a\"b\\c.txt", "data");
    parse(r);
    ASSERT_EQ(bytes(dir_ / "out" / "count"), "1");
    EXPECT_EQ(text("att0.name"), u"a\"b\\c.txt");
    EXPECT_EQ(bytes(dir_ / "out" / "att0.bin"), "data");
}

TEST_F(EncComposePython, DateAndMessageId) {
    auto r = request();
    r.SmtpSubject = u"Hi";
    r.SmtpMessage = u"x";
    parse(r);
    const std::u16string date = text("date"), id = text("message_id");
    // Ten characters of date, the T, eight of time and six of offset make 25.
    EXPECT_EQ(date.size(), 25u);  // 2026-12-18T17:49:08+09:00
    EXPECT_EQ(id.front(), u'<');
    // The @, the ten characters of the sender's domain and the closing bracket make 12.
    EXPECT_EQ(id.substr(id.size() - 12), u"@example.jp>");
    // The same request again, usually within the same second, must still get a new id. The first
    // one is held in a copy, since this run writes its results to the same place.
    parse(r);
    EXPECT_NE(text("message_id"), id);
}

}  // namespace
