// SPDX-License-Identifier: MIT
// The streamed message against the whole one: MessageStream must give, piece by piece,
// exactly the bytes of cp932::encode(ComposeMessage(...).MailText), and refuse or stop
// where the files it reads do not hold still.

#include "mail/smtp/message_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/compose_message.h"
#include "mail/smtp/recipient_list.h"

namespace {

using hikyaku::MessageStream;
using hikyaku::SendRequest;
namespace fs = std::filesystem;

const hikyaku::MessageStamp kStamp = {u"Fri, 18 Dec 2026 17:49:08 +0900",
                                      u"<20261218084908.0123456789abcdef01234567@example.com>"};
constexpr std::size_t kPiece = MessageStream::PieceBytes;

SendRequest request(std::u16string message, std::u16string files = u"") {
    SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"taro@example.com";
    r.SmtpFromName = u"山田 ﾀﾛｳ";
    r.SmtpTo = u"a@example.com;b@example.com";
    r.SmtpSubject = u"報告 report";
    r.SmtpMessage = std::move(message);
    r.SmtpFile = std::move(files);
    return r;
}

std::string composedWhole(const SendRequest& r) {
    hikyaku::ComposedMessage m;
    std::u16string error;
    EXPECT_TRUE(hikyaku::ComposeMessage(r, kStamp, m, error));
    return hikyaku::cp932::encode(m.MailText);
}

// Everything the stream gives, `bytes` at a time; every piece must be whole lines.
std::string streamed(MessageStream& s, std::size_t bytes) {
    std::string all;
    while (!s.AtEnd()) {
        std::string piece;
        EXPECT_TRUE(s.Next(piece, bytes))
            << std::string(s.ErrorText().begin(), s.ErrorText().end());
        EXPECT_FALSE(piece.empty());
        EXPECT_TRUE(piece.ends_with("\r\n"));
        all += piece;
    }
    return all;
}

std::string streamedWhole(const SendRequest& r, std::size_t bytes) {
    MessageStream s;
    std::u16string error;
    EXPECT_TRUE(s.Open(r, kStamp, error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(s.MailFrom, r.SmtpFrom);
    EXPECT_EQ(s.MailTo, r.SmtpTo);
    return streamed(s, bytes);
}

#if !defined(_WIN32)
int openFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
#endif

class EncMessageStream : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("enc_stream_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::u16string write(const std::string& name, std::size_t size, unsigned key = 1) {
        std::mt19937 gen(key);
        std::string data(size, '\0');
        for (auto& c : data) c = static_cast<char>(gen());
        const fs::path p = dir_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary) << data;
        return hikyaku::fileNameText(p.string());
    }

    fs::path dir_;
};

TEST_F(EncMessageStream, GivesTheBytesOfTheWholeComposition) {
    // Sizes around a base64 line (57 bytes), the old piece (32,766) and the stream's piece.
    const std::size_t sizes[] = {
        0,     1,     2,          3,      56,         57,          58,         114,           32765,
        32766, 32767, kPiece - 1, kPiece, kPiece + 1, kPiece + 57, 2 * kPiece, 3 * kPiece + 2};
    for (std::size_t size : sizes) {
        const std::u16string file = write("添付 " + std::to_string(size) + ".bin", size, size);
        for (const std::u16string& body :
             {std::u16string(u"本文です。\r\n.dot\r\n"), std::u16string(u"  ")}) {
            const SendRequest r = request(body, file);
            const std::string whole = composedWhole(r);
            for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{256 * 1024}})
                EXPECT_EQ(streamedWhole(r, bytes), whole) << size << " bytes, pieces of " << bytes;
        }
    }
}

TEST_F(EncMessageStream, SeveralAttachmentsAndBodiesGiveTheSameBytes) {
    const std::u16string a = write("a.txt", 0), b = write("ﾚﾎﾟｰﾄ.bin", kPiece + 5, 2),
                         c = write("c", 58, 3);
    std::u16string longLine(3000, u'漢');  // broken before 998 bytes
    std::u16string many;                   // longer than a piece of text, breaks of every kind
    for (int i = 0; many.size() < 3 * MessageStream::BodyChars; ++i)
        many += (i % 3 == 0 ? u"ｶﾞｲﾄﾞ行\r\n" : i % 3 == 1 ? u"line\n" : u".lone cr\r");
    const struct {
        const char* name;
        std::u16string message, files;
    } rows[] = {
        {"three files", u"三つ", a + u"," + b + u"," + c},
        {"the same file twice", u"", c + u"," + c},
        {"a long line", longLine, a},
        {"a long body", many, b},
        {"simple layout, Japanese", many, u""},
        {"simple layout, ASCII", u"plain\r\ntext", u""},
        {"simple layout, blank", u"   ", u""},
        {"boundary text not at a line start", u"x--HikyakuBin Attachment Boundary", a},
    };
    for (const auto& row : rows) {
        const SendRequest r = request(row.message, row.files);
        EXPECT_EQ(streamedWhole(r, 64 * 1024), composedWhole(r)) << row.name;
    }
}

// Where a line of the body would read as a delimiter the boundary gets a random suffix:
// both compositions choose one that the body lacks, and are otherwise the same.
TEST_F(EncMessageStream, ABodyThatHoldsTheDelimiterGetsASuffixedBoundary) {
    const std::u16string file = write("x", 10);
    const std::u16string delimiter = u"--HikyakuBin Attachment Boundary";
    const std::u16string rows[] = {
        delimiter + u"\r\n本文", u"本文\n" + delimiter + u"--",
        std::u16string(998, u'a') + delimiter,  // at a line start once the line is broken
    };
    const std::string usual = "boundary=\"HikyakuBin Attachment Boundary";
    for (const auto& message : rows) {
        const SendRequest r = request(message, file);
        const std::string whole = composedWhole(r), stream = streamedWhole(r, 4096);
        const std::size_t w = whole.find(usual), s = stream.find(usual);
        ASSERT_NE(w, std::string::npos);
        ASSERT_NE(s, std::string::npos);
        const std::string wholeSuffix = whole.substr(w + usual.size(), 16);
        const std::string streamSuffix = stream.substr(s + usual.size(), 16);
        ASSERT_EQ(stream.substr(s + usual.size() + 16, 1), "\"");
        std::string same = stream;
        for (std::size_t at; (at = same.find(streamSuffix)) != std::string::npos;)
            same.replace(at, 16, wholeSuffix);
        EXPECT_EQ(same, whole);
    }
}

#if !defined(_WIN32)  // open files counted in /proc, files of /proc and /sys
TEST_F(EncMessageStream, RefusesWhatComposeMessageRefusesAndLeavesNoFileOpen) {
    const std::u16string good = write("good", 5);
    const int before = openFiles();
    const std::u16string lists[] = {good + u"," + good + u"," + good + u"/missing", good + u",",
                                    hikyaku::fileNameText(dir_.string())};
    for (const auto& list : lists) {
        const SendRequest r = request(u"x", list);
        hikyaku::ComposedMessage m;
        std::u16string expected, error;
        EXPECT_FALSE(hikyaku::ComposeMessage(r, kStamp, m, expected));
        MessageStream s;
        EXPECT_FALSE(s.Open(r, kStamp, error));
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(s.AtEnd());
        EXPECT_EQ(openFiles(), before);
    }
    SendRequest unsafe = request(u"x");
    unsafe.SmtpTo = u"a@example.com>\r\nDATA";
    MessageStream s;
    std::u16string error;
    EXPECT_FALSE(s.Open(unsafe, kStamp, error));
    EXPECT_EQ(error, hikyaku::CheckRequest(unsafe));
}
#endif

#if !defined(_WIN32)  // open files counted in /proc, files of /proc and /sys
// A file whose length is not its size is refused when it is opened, before any data.
TEST_F(EncMessageStream, AFileThatIsNotItsSizeIsRefusedAtOpen) {
    for (const std::string p : {"/proc/self/status", "/sys/devices/system/cpu/possible"}) {
        if (!fs::exists(p)) continue;
        const std::u16string path = hikyaku::fileNameText(p);
        const SendRequest r = request(u"x", path);
        MessageStream s;
        std::u16string error;
        EXPECT_FALSE(s.Open(r, kStamp, error));
        EXPECT_EQ(error, u"添付ファイルが読み込みの間に変わりました: " + path);
    }
}
#endif

#if !defined(_WIN32)  // open files counted in /proc, files of /proc and /sys
// Open keeps every file open: one removed after it is read as it was; the files are
// closed by the end of the message or by Close.
TEST_F(EncMessageStream, KeepsTheFilesOpenUntilTheEnd) {
    const std::u16string a = write("a", 100, 7), b = write("b", kPiece * 2, 8);
    const SendRequest r = request(u"x", a + u"," + b);
    const std::string whole = composedWhole(r);
    const int before = openFiles();
    {
        MessageStream s;
        std::u16string error;
        ASSERT_TRUE(s.Open(r, kStamp, error));
        EXPECT_EQ(openFiles(), before + 2);
        fs::remove(dir_ / "a");
        fs::remove(dir_ / "b");
        EXPECT_EQ(streamed(s, 4096), whole);
        EXPECT_EQ(openFiles(), before);
    }
    MessageStream s;
    std::u16string error;
    const SendRequest withC = request(u"x", write("c", 10));
    ASSERT_TRUE(s.Open(withC, kStamp, error));
    s.Close();
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(openFiles(), before);
}
#endif

// A file that changes after it was opened stops the stream before its last line: grown,
// shrunk, or rewritten in place.
TEST_F(EncMessageStream, AFileThatChangesWhileSentStopsTheStream) {
    const struct {
        const char* name;
        std::size_t size;
        void (*change)(const fs::path&);
    } rows[] = {
        {"grown", 1000, [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"grown past a piece", 3 * kPiece,
         [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"shrunk", 3 * kPiece, [](const fs::path& p) { fs::resize_file(p, kPiece + 3); }},
        {"emptied", 1000, [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"rewritten in place", 1000,
         [](const fs::path& p) {
             std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << "X";
             fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1000));
         }},
    };
    for (const auto& row : rows) {
        const std::u16string file = write("f", row.size);
        const SendRequest r = request(u"x", file);
        MessageStream s;
        std::u16string error;
        ASSERT_TRUE(s.Open(r, kStamp, error)) << row.name;
        std::string sent;
        ASSERT_TRUE(s.Next(sent, 100)) << row.name;  // the head
        row.change(dir_ / "f");
        bool stopped = false;
        while (!s.AtEnd())
            if (!s.Next(sent, 4096)) stopped = true;
        EXPECT_TRUE(stopped) << row.name;
        EXPECT_EQ(s.ErrorText(), u"添付ファイルが送信の間に変わりました: " + file) << row.name;
        // The message never reached its closing delimiter.
        EXPECT_EQ(sent.find("Boundary--"), std::string::npos) << row.name;
        std::string more;
        EXPECT_FALSE(s.Next(more, 4096));
        EXPECT_TRUE(more.empty());
    }
}

// The To line is written folded from the list itself: its lines are exactly those that
// folding the whole unfolded line gives, in the whole composition and in both streamed
// forms, whatever the addresses' lengths around the fold and the empty entries.
TEST(EncMessageStreamTo, TheToLinesAreTheFoldedAddressList) {
    const std::u16string a76(76 - 12, u'c');
    std::u16string many;
    for (int i = 0; i < 3000; ++i)
        many += u"r" + std::u16string(static_cast<std::size_t>(i % 23), u'x') + u"@example.com; ";
    const struct {
        const char* name;
        std::u16string list;
    } rows[] = {
        {"one address", u"a@example.com"},
        {"empty entries and spaces", u" ;a@x.jp;; b@y.jp ;;c@z.jp; ;"},
        {"a first address past the fold", a76 + u"@example.com;b@x.jp"},
        // "To:" and the first address with its comma take 50 characters, then 49: the
        // second ", " and address (25 with the comma) end at 76 or at 75.
        {"a line one past its end", std::u16string(34, u'f') + u"@example.com;" +
                                        std::u16string(12, u'g') + u"@example.com;z@x.jp"},
        {"a line just at its end", std::u16string(33, u'f') + u"@example.com;" +
                                       std::u16string(12, u'g') + u"@example.com;z@x.jp"},
        {"thousands of addresses of many lengths", many},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SendRequest q = request(u"本文\r\n");
        q.SmtpTo = r.list;
        std::u16string joined = u"To:";
        std::size_t offset = 0;
        for (bool last = false; !last;) {
            const std::u16string_view address = hikyaku::NextRecipient(r.list, offset, last);
            if (address.empty()) continue;
            if (joined.size() > 3) joined += u", ";
            joined += address;
        }
        const std::u16string folded = hikyaku::FoldHeader(joined + u"\r\n");
        const std::string expected = "\r\n" + std::string(folded.begin(), folded.end()) + "Date:";
        const std::string whole = composedWhole(q);
        EXPECT_NE(whole.find(expected), std::string::npos);
        EXPECT_EQ(streamedWhole(q, kPiece), whole);
        q.Options.Charset = u"utf-8";
        MessageStream utf8;
        std::u16string error;
        ASSERT_TRUE(utf8.Open(q, kStamp, error));
        utf8.OfferEightBit(false);
        EXPECT_NE(streamed(utf8, kPiece).find(expected), std::string::npos);
    }
}

TEST(EncTextPieceEnd, CutsOnlyAfterALineBreak) {
    const struct {
        std::u16string text;
        std::size_t offset, chars, end;
    } rows[] = {
        {u"ab\r\ncd", 0, 1, 4},                        // a CR LF pair is never split
        {u"ab\r\ncd", 0, 3, 4}, {u"ab\rcd", 0, 1, 3},  // a lone CR ends a line
        {u"ab\ncd\n", 0, 4, 6}, {u"abcdef", 0, 2, 6},  // no break: the rest
        {u"ab\r", 0, 1, 3},     {u"ab\ncd", 3, 100, 5}, {u"ab", 2, 1, 2},
    };
    for (const auto& r : rows)
        EXPECT_EQ(hikyaku::TextPieceEnd(r.text, r.offset, r.chars), r.end)
            << std::string(r.text.begin(), r.text.end()) << " " << r.offset << " " << r.chars;
}

}  // namespace
