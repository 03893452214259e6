// SPDX-License-Identifier: MIT
#include "mail/smtp/compose_message.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/recipient_list.h"

namespace {

using hikyaku::CheckRequest;
using hikyaku::ComposedMessage;
using hikyaku::ComposeMessage;
using hikyaku::SendRequest;
namespace fs = std::filesystem;

const std::u16string kTest = u"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=";    // テスト
const std::u16string kYamada = u"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";  // 山田
const std::u16string kDelimiter = u"--HikyakuBin Attachment Boundary\r\n";
const std::u16string kClosing = u"--HikyakuBin Attachment Boundary--\r\n";
const std::u16string kMultipart =
    u"Content-type: multipart/mixed; boundary=\"HikyakuBin Attachment Boundary\"\r\n";
const std::u16string kJapaneseText = u"Content-Type: text/plain; charset=iso-2022-jp\r\n";
const std::u16string kAsciiText = u"Content-Type: text/plain; charset=us-ascii\r\n";

SendRequest request(std::u16string subject, std::u16string fromName, std::u16string message,
                    std::u16string files = u"") {
    SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"taro@example.com";
    r.SmtpFromName = std::move(fromName);
    r.SmtpTo = u"a@example.com;b@example.com";
    r.SmtpSubject = std::move(subject);
    r.SmtpMessage = std::move(message);
    r.SmtpFile = std::move(files);
    r.PopupMessageFlag = u"0";
    r.AutoRun = u"1";
    r.AutoExit = u"1";
    r.TimedOut = u"30";
    return r;
}

// Every composition here is dated and identified alike, so that messages compare whole.
const hikyaku::MessageStamp kStamp = {u"Fri, 18 Dec 2026 17:49:08 +0900",
                                      u"<20261218084908.0123456789abcdef01234567@example.com>"};
const std::u16string kStampLines =
    u"Date: " + kStamp.Date + u"\r\nMessage-ID: " + kStamp.MessageId + u"\r\nMIME-Version: 1.0\r\n";

ComposedMessage compose(const SendRequest& r) {
    ComposedMessage m;
    std::u16string error;
    EXPECT_TRUE(ComposeMessage(r, kStamp, m, error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(error, u"");
    return m;
}

std::u16string jis(std::u16string_view text) { return hikyaku::ConvertToJis(text); }

// The lines after From: the recipients as an address list, then the stamp.
const std::u16string kToLines = u"To:a@example.com, b@example.com\r\n" + kStampLines;
const std::u16string kHeaderLines = u"From:\"Taro\" <taro@example.com>\r\n" + kToLines;

TEST(EncCompose, SimpleLayouts) {
    const struct {
        const char* name;
        SendRequest in;
        std::u16string text;
    } rows[] = {
        {"ascii only", request(u"Hello", u"Taro", u"Line 1\r\nLine 2"),
         u"Subject:Hello\r\n" + kHeaderLines + kAsciiText + u"\r\nLine 1\r\nLine 2\r\n"},
        {"japanese only in the message", request(u"Hello", u"Taro", u"本文"),
         u"Subject:Hello\r\n" + kHeaderLines + kJapaneseText + u"\r\n" + jis(u"本文") + u"\r\n"},
        {"japanese only in the display name", request(u"Hello", u"山田", u"Hi"),
         u"Subject:Hello\r\nFrom:\" " + kYamada + u" \" <taro@example.com>\r\n" + kToLines +
             kJapaneseText + u"\r\nHi\r\n"},
        {"the example", request(u"テスト", u"山田", u"こんにちは"),
         u"Subject: " + kTest + u" \r\nFrom:\" " + kYamada + u" \" <taro@example.com>\r\n" +
             kToLines + kJapaneseText + u"\r\n" + jis(u"こんにちは") + u"\r\n"},
        {"empty message", request(u"Hello", u"Taro", u""),
         u"Subject:Hello\r\n" + kHeaderLines + kAsciiText + u"\r\n"},
        {"message of spaces", request(u"Hello", u"Taro", u"   "),
         u"Subject:Hello\r\n" + kHeaderLines + kAsciiText + u"\r\n"},
        {"empty display name", request(u"Hi", u"", u"x"),
         u"Subject:Hi\r\nFrom:\"\" <taro@example.com>\r\n" + kToLines + kAsciiText + u"\r\nx\r\n"},
        // The header is widened one character at a time, the body with voiced marks merged.
        {"half-width kana", request(u"ｶﾞ", u"Taro", u"ｶﾞｲﾄﾞ"),
         u"Subject: " + hikyaku::EncodeWord(u"カ゛") + u" \r\n" + kHeaderLines + kJapaneseText +
             u"\r\n" + jis(u"ガイド") + u"\r\n"},
        // Bare CR and LF become CR LF before anything else.
        {"bare line breaks", request(u"Hi", u"Taro", u"a\nb\rc\r\n.\n\r\r\nd"),
         u"Subject:Hi\r\n" + kHeaderLines + kAsciiText + u"\r\na\r\nb\r\nc\r\n.\r\n\r\n\r\nd\r\n"},
        {"stray high byte in the subject", request(u"a\u0080b", u"Taro", u"x"),
         u"Subject:a.b\r\n" + kHeaderLines + kAsciiText + u"\r\nx\r\n"},
        {"NUL in the message", request(u"Hi", u"Taro", std::u16string(u"a\0b", 3)),
         u"Subject:Hi\r\n" + kHeaderLines + kAsciiText + u"\r\na?b\r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ComposedMessage m = compose(r.in);
        EXPECT_EQ(m.MailText, r.text);
        EXPECT_EQ(m.MailText.substr(0, m.MailHeader.size()), m.MailHeader);
        EXPECT_EQ(m.MailHeader.substr(m.MailHeader.size() - 4), u"\r\n\r\n");
        EXPECT_EQ(m.MailSubject, r.in.SmtpSubject);
        EXPECT_EQ(m.MailFrom, r.in.SmtpFrom);
        EXPECT_EQ(m.MailFromName, r.in.SmtpFromName);
        EXPECT_EQ(m.MailTo, r.in.SmtpTo);
        EXPECT_TRUE(m.AttachPaths.empty());
    }
}

TEST(EncCompose, LongSubjectIsFoldedIntoSeveralWords) {
    std::u16string subject;
    for (int i = 0; i < 20; ++i) subject += u"件名";
    ComposedMessage m = compose(request(subject, u"Taro", u"x"));
    std::u16string expected = u"Subject:\r\n";
    expected += u" " + hikyaku::EncodeWord(subject.substr(0, 18)) + u"\r\n";
    expected += u" " + hikyaku::EncodeWord(subject.substr(18, 18)) + u"\r\n";
    expected += u" " + hikyaku::EncodeWord(subject.substr(36)) + u" \r\n";
    EXPECT_EQ(m.MailHeader.substr(0, expected.size()), expected);
}

class EncComposeFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("enc_compose_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::u16string write(const std::string& name, const std::string& data) {
        fs::path p = dir_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary) << data;
        return hikyaku::fileNameText(p.string());
    }
    std::u16string path(const std::string& name) const {
        return hikyaku::fileNameText((dir_ / fs::u8path(name)).string());
    }
    static std::string randomData(std::size_t n, unsigned key) {
        std::mt19937 gen(key);
        std::string out(n, '\0');
        for (auto& c : out) c = static_cast<char>(gen());
        return out;
    }

    fs::path dir_;
};

std::u16string partHeader(const std::u16string& name) {
    return kDelimiter + u"Content-Type: application/octet-stream; name=\"" + name +
           u"\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

TEST_F(EncComposeFiles, TwoAttachmentsWithText) {
    std::u16string x = write("x.txt", "abc"), y = write("y.bin", "hello");
    ComposedMessage m = compose(request(u"テスト", u"Taro", u"本文", x + u"," + y));
    std::u16string header = u"Subject: " + kTest + u" \r\n" + kHeaderLines + kMultipart + u"\r\n";
    EXPECT_EQ(m.MailHeader, header);
    EXPECT_EQ(m.MailText, header + kDelimiter + kJapaneseText + u"\r\n" + jis(u"本文") + u"\r\n" +
                              partHeader(u"x.txt") + u"YWJj\r\n\r\n" + partHeader(u"y.bin") +
                              u"aGVsbG8=\r\n\r\n" + kClosing);
    EXPECT_EQ(m.AttachPaths, (std::vector<std::u16string>{x, y}));
    EXPECT_EQ(m.AttachNames, (std::vector<std::u16string>{u"x.txt", u"y.bin"}));
}

TEST_F(EncComposeFiles, BlankMessageHasNoTextPart) {
    std::u16string x = write("x.txt", "abc");
    ComposedMessage m = compose(request(u"Hi", u"Taro", u"  ", x));
    std::u16string header = u"Subject:Hi\r\n" + kHeaderLines + kMultipart + u"\r\n";
    EXPECT_EQ(m.MailText, header + partHeader(u"x.txt") + u"YWJj\r\n\r\n" + kClosing);
}

TEST_F(EncComposeFiles, TextPartIsAlwaysJapaneseAndHeaderIsNormalized) {
    std::u16string x = write("x.txt", "");
    ComposedMessage m = compose(request(u"ｱ\u0080", u"Taro", u"plain", x));
    std::u16string header =
        u"Subject: " + hikyaku::EncodeWord(u"ア") + u" .\r\n" + kHeaderLines + kMultipart + u"\r\n";
    // An empty file gives an empty base64 line.
    EXPECT_EQ(m.MailText, header + kDelimiter + kJapaneseText + u"\r\nplain\r\n" +
                              partHeader(u"x.txt") + u"\r\n\r\n" + kClosing);
}

TEST_F(EncComposeFiles, AttachmentsInLinesOf76) {
    const std::string data = randomData(100000, 7);
    std::u16string big = write("big.bin", data);
    ComposedMessage m = compose(request(u"Hi", u"Taro", u"", big));
    std::size_t start = m.MailText.find(u"base64\r\n\r\n") + 10;
    std::size_t end = m.MailText.find(u"\r\n\r\n", start);
    std::u16string body = m.MailText.substr(start, end + 2 - start);
    std::u16string joined;
    std::size_t lines = 0, pos = 0, br;
    while ((br = body.find(u"\r\n", pos)) != std::u16string::npos) {
        std::size_t len = br - pos;
        EXPECT_LE(len, 76u);
        if (br + 2 < body.size()) {
            EXPECT_EQ(len, 76u);  // only the last line is shorter
        }
        joined += body.substr(pos, len);
        pos = br + 2;
        ++lines;
    }
    EXPECT_EQ(joined, hikyaku::EncodeFileBase64(big));
    EXPECT_EQ(lines, (133336u + 75) / 76);
}

TEST_F(EncComposeFiles, NamesAreTheTextAfterTheLastSlash) {
    fs::create_directories(dir_ / "sub");
    std::u16string inSub = write("sub/名前.txt", "1");
    std::u16string spaced = write(" spaced ", "2");
#if defined(_WIN32)
    // On Windows "\\" ends a folder's name as "/" does.
    std::u16string backslashed = inSub;
    for (char16_t& c : backslashed)
        if (c == u'/') c = u'\\';
    ComposedMessage m = compose(request(u"Hi", u"Taro", u"", backslashed + u"," + spaced));
    EXPECT_EQ(m.AttachNames, (std::vector<std::u16string>{u"名前.txt", u" spaced "}));
    ASSERT_NE(backslashed.find(u'\\'), std::u16string::npos);
    EXPECT_EQ(backslashed.find(u'/'), std::u16string::npos);
}
#else
    std::u16string backslash = write("a\\b.txt", "3");
    ComposedMessage m =
        compose(request(u"Hi", u"Taro", u"", inSub + u"," + spaced + u"," + backslash));
    EXPECT_EQ(m.AttachNames, (std::vector<std::u16string>{u"名前.txt", u" spaced ", u"a\\b.txt"}));

    // A path without a folder keeps its whole text as name.
    fs::path old = fs::current_path();
    fs::current_path(dir_);
    ComposedMessage plain = compose(request(u"Hi", u"Taro", u"", u"a\\b.txt"));
    fs::current_path(old);
    EXPECT_EQ(plain.AttachNames, (std::vector<std::u16string>{u"a\\b.txt"}));
}
#endif

TEST_F(EncComposeFiles, MoreThan256Attachments) {
    std::u16string list;
    for (int i = 0; i < 300; ++i) {
        if (i) list += u",";
        list += write("f" + std::to_string(i), "abc");
    }
    ComposedMessage m = compose(request(u"Hi", u"Taro", u"", list));
    ASSERT_EQ(m.AttachNames.size(), 300u);
    EXPECT_EQ(m.AttachNames[299], u"f299");
    std::size_t parts = 0;
    for (std::size_t at = 0; (at = m.MailText.find(kDelimiter, at)) != std::u16string::npos; ++at)
        ++parts;
    EXPECT_EQ(parts, 300u);
    EXPECT_EQ(m.MailText.substr(m.MailText.size() - kClosing.size()), kClosing);
}

// A message larger than the memory is refused, not thrown out of the module.
#if !defined(_WIN32)  // POSIX files and time zones
bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

TEST_F(EncComposeFiles, AttachmentTooLargeForMemory) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer aborts on a failed allocation";
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int mode = 1;
    overcommit >> mode;
    if (mode == 1) GTEST_SKIP() << "every allocation would succeed";
    std::u16string huge = write("huge.bin", "");
    fs::resize_file(dir_ / "huge.bin", std::uintmax_t{1} << 42);  // 4 TiB, sparse
    ComposedMessage m;
    std::u16string error;
    EXPECT_FALSE(ComposeMessage(request(u"Hi", u"Taro", u"x", huge), m, error));
    EXPECT_EQ(error, u"メッセージが大きすぎて組み立てられません（メモリ不足）。");
    bool ok = true;
    EXPECT_EQ(hikyaku::EncodeFileBase64(huge, &ok), u"");
    EXPECT_FALSE(ok);
}
#endif  // POSIX

TEST(EncCheckRequest, UnsafeTexts) {
    const struct {
        std::u16string SendRequest::*field;
        std::u16string message;
    } fields[] = {
        {&SendRequest::SmtpFrom, u"差出人のアドレスに改行文字またはNUL文字が含まれています。"},
        {&SendRequest::SmtpFromName, u"差出人の名前に改行文字またはNUL文字が含まれています。"},
        {&SendRequest::SmtpTo, u"宛先に改行文字またはNUL文字が含まれています。"},
        {&SendRequest::SmtpSubject, u"件名に改行文字またはNUL文字が含まれています。"},
    };
    const std::u16string bad[] = {u"\r", u"\n", u"\r\n", std::u16string(1, u'\0')};
    EXPECT_EQ(CheckRequest(request(u"Hi", u"Taro", u"a\r\nb\nc")), u"");
    for (const auto& f : fields)
        for (const auto& b : bad) {
            SendRequest r = request(u"Hi", u"Taro", u"x");
            r.*f.field = u"a" + b + u"RCPT TO:<evil@example.com>";
            EXPECT_EQ(CheckRequest(r), f.message);
            ComposedMessage m;
            std::u16string error;
            EXPECT_FALSE(ComposeMessage(r, m, error));
            EXPECT_EQ(error, f.message);
        }
}

// Texts that would reach a header raw or add parameters and syntax to an envelope
// command are refused before anything goes out, naming the field.
TEST(EncCheckRequest, AddressesAndControlCharacters) {
    const std::u16string badAddress =
        u"に使えない文字（<、>、空白、制御文字、ASCII以外の文字）が含まれています。";
    const struct {
        std::u16string SendRequest::*field;
        std::u16string value, message;
    } rows[] = {
        {&SendRequest::SmtpTo, u"x@y.jp> NOTIFY=SUCCESS ORCPT=rfc822;evil@z.jp",
         u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpTo, u"a@b.jp;c@d.jp> NOTIFY=SUCCESS", u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpFrom, u"a@b.jp> SIZE=1 BODY=8BITMIME", u"差出人のアドレス" + badAddress},
        {&SendRequest::SmtpFrom, u"<a@b.jp", u"差出人のアドレス" + badAddress},
        {&SendRequest::SmtpFrom, u" a@b.jp", u"差出人のアドレス" + badAddress},
        {&SendRequest::SmtpTo, u"a b@c.jp", u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpTo, u"a\tb@c.jp", u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpTo, u"a\x7F@c.jp", u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpTo, u"山田@c.jp", u"宛先のアドレス" + badAddress},
        {&SendRequest::SmtpFrom, u"a@b.jp\u00A5", u"差出人のアドレス" + badAddress},
        {&SendRequest::SmtpTo, std::u16string(250, u'a') + u"@b.jp",
         u"宛先のアドレスが長すぎます（254文字まで）。"},
        {&SendRequest::SmtpSubject, u"a\x1B$Bb", u"件名に制御文字が含まれています。"},
        {&SendRequest::SmtpSubject, u"bell\a", u"件名に制御文字が含まれています。"},
        {&SendRequest::SmtpSubject, u"\v\f", u"件名に制御文字が含まれています。"},
        {&SendRequest::SmtpSubject, u"del\x7F", u"件名に制御文字が含まれています。"},
        {&SendRequest::SmtpFromName, u"\x1B[31mBoss", u"差出人の名前に制御文字が含まれています。"},
        // Accepted: spaces around recipients and empty entries (RCPT TO:<>), a TAB in a
        // text, an empty sender (MAIL FROM:<>), an address of 254 characters.
        {&SendRequest::SmtpTo, u" a@b.jp ; c@d.jp ;", u""},
        {&SendRequest::SmtpTo, u"", u""},
        {&SendRequest::SmtpSubject, u"a\tb", u""},
        {&SendRequest::SmtpFromName, u"a\tb", u""},
        {&SendRequest::SmtpFrom, u"", u""},
        {&SendRequest::SmtpFrom, std::u16string(249, u'a') + u"@b.jp", u""},
    };
    for (const auto& r : rows) {
        SendRequest q = request(u"Hi", u"Taro", u"x");
        q.*r.field = r.value;
        EXPECT_EQ(CheckRequest(q), r.message) << std::string(r.value.begin(), r.value.end());
        ComposedMessage m;
        std::u16string error;
        EXPECT_EQ(ComposeMessage(q, m, error), r.message.empty());
        EXPECT_EQ(error, r.message);
    }
}

// What the header block holds for texts that could change its structure.
TEST(EncCompose, QuotedStringsAndAddressList) {
    const struct {
        const char* name;
        std::u16string fromName, to, from, toLine;
    } rows[] = {
        {"a quote and an address in the name", u"Boss\" <ceo@bank.jp>, \"x", u"a@example.com",
         u"From:\"Boss\\\" <ceo@bank.jp>, \\\"x\" <taro@example.com>\r\n", u"To:a@example.com\r\n"},
        // ¥ is the byte 5C: escaped like the backslash it becomes.
        {"a yen sign and a backslash", u"\\¥", u"a@example.com",
         u"From:\"\\\\\\\\\" <taro@example.com>\r\n", u"To:a@example.com\r\n"},
        {"recipients as a list", u"Taro", u" a@x.jp;;b@y.jp ; c@z.jp;",
         u"From:\"Taro\" <taro@example.com>\r\n", u"To:a@x.jp, b@y.jp, c@z.jp\r\n"},
        {"no recipient", u"Taro", u"", u"From:\"Taro\" <taro@example.com>\r\n", u"To:\r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SendRequest q = request(u"Hi", r.fromName, u"x");
        q.SmtpTo = r.to;
        ComposedMessage m = compose(q);
        EXPECT_EQ(m.MailText,
                  u"Subject:Hi\r\n" + r.from + r.toLine + kStampLines + kAsciiText + u"\r\nx\r\n");
        EXPECT_EQ(m.MailTo, r.to);  // RCPT TO still goes by the caller's list
    }
}

// The check, the To header and RCPT TO read a recipient list by one rule: the header
// lists exactly the non-empty addresses that RCPT TO sends, and the check refuses a list
// exactly when one of those addresses is bad.
TEST(EncCompose, CheckHeaderAndRcptToReadTheListAlike) {
    const std::u16string lists[] = {
        u"a@x.jp",          u" a@x.jp ;; b@y.jp  ;", u";",
        u"a@x.jp;\tb@y.jp", u"a@x.jp;b@y.jp\u3000",  u"a@x.jp ; b y@z.jp",
    };
    for (const std::u16string& list : lists) {
        SCOPED_TRACE(std::string(list.begin(), list.end()));
        std::vector<std::u16string> rcpt;
        std::size_t offset = 0;
        for (bool last = false; !last;)
            rcpt.emplace_back(hikyaku::NextRecipient(list, offset, last));
        std::u16string toLine = u"To:";
        bool bad = false;
        for (const std::u16string& address : rcpt) {
            for (char16_t c : address) bad = bad || c <= u' ' || c >= 0x7F;
            if (address.empty()) continue;
            if (toLine.size() > 3) toLine += u", ";
            toLine += address;
        }
        SendRequest q = request(u"Hi", u"Taro", u"x");
        q.SmtpTo = list;
        EXPECT_EQ(CheckRequest(q).empty(), !bad);
        if (bad) continue;
        const ComposedMessage m = compose(q);
        EXPECT_NE(m.MailText.find(u"\r\n" + toLine + u"\r\n"), std::u16string::npos);
    }
}

// The To header of many recipients folds after its commas.
TEST(EncCompose, LongAddressListFoldsAfterCommas) {
    SendRequest q = request(u"Hi", u"Taro", u"x");
    q.SmtpTo.clear();
    for (int i = 0; i < 5000; ++i) q.SmtpTo += u"recipient@example.com;";
    ComposedMessage m = compose(q);
    const std::size_t to = m.MailText.find(u"\r\nTo:") + 2;
    const std::size_t end = m.MailText.find(u"\r\nDate:", to);
    std::size_t lines = 0;
    for (std::size_t start = to, br; start < end; start = br + 2, ++lines) {
        br = m.MailText.find(u"\r\n", start);
        const std::u16string line = m.MailText.substr(start, br - start);
        EXPECT_LE(line.size(), 75u);
        if (br < end) {
            EXPECT_EQ(line.back(), u',');
        }
    }
    EXPECT_GT(lines, 1000u);
}

TEST(EncCompose, LongHeaderRunsBecomeWords) {
    const std::u16string run(3000, u'a');
    ComposedMessage m = compose(request(run, run, u"x"));
    for (std::size_t start = 0, br; (br = m.MailText.find(u"\r\n", start)) != std::u16string::npos;
         start = br + 2)
        EXPECT_LE(br - start, 998u);
    EXPECT_EQ(m.MailText.substr(0, 27), u"Subject:\r\n =?ISO-2022-JP?B?");
    EXPECT_NE(m.MailText.find(u"\r\nFrom:\"\r\n =?ISO-2022-JP?B?"), std::u16string::npos);
    // A run of 990 still fits its line and goes as it is.
    const std::u16string fits(990, u'a');
    EXPECT_EQ(compose(request(fits, fits, u"x")).MailText.substr(0, 1000),
              u"Subject:" + fits + u"\r\n");
}

TEST(EncCompose, LongBodyLinesAreBroken) {
    const std::u16string exact(998, u'x');
    ComposedMessage m = compose(request(u"Hi", u"Taro", exact + u"\r\n" + exact + u"y"));
    EXPECT_EQ(m.MailText.substr(m.MailHeader.size()), exact + u"\r\n" + exact + u"\r\ny\r\n");
}

TEST(EncMessageStamp, DateAndDomain) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_wday = 5;
    t.tm_hour = 17;
    t.tm_min = 49;
    t.tm_sec = 8;
    EXPECT_EQ(hikyaku::FormatMailDate(t, 9 * 3600), u"Fri, 18 Dec 2026 17:49:08 +0900");
    EXPECT_EQ(hikyaku::FormatMailDate(t, 0), u"Fri, 18 Dec 2026 17:49:08 +0000");
    EXPECT_EQ(hikyaku::FormatMailDate(t, -(3 * 3600 + 30 * 60)),
              u"Fri, 18 Dec 2026 17:49:08 -0330");
    t.tm_mday = 1;
    t.tm_mon = 0;
    t.tm_wday = 0;
    EXPECT_EQ(hikyaku::FormatMailDate(t, 5 * 3600 + 45 * 60), u"Sun, 1 Jan 2026 17:49:08 +0545");

    const struct {
        std::u16string sender;
        std::string host;
        std::u16string domain;
    } rows[] = {
        {u"taro@example.jp", "pc01", u"example.jp"},
        {u"a@b@mail.example.jp", "pc01", u"mail.example.jp"},
        {u"taro", "pc01.local", u"pc01.local"},
        {u"", "pc01", u"pc01"},
        {u"taro@[192.0.2.1]", "pc01", u"pc01"},  // not a dot-atom
        {u"taro@example..jp", "pc01", u"pc01"},
        {u"taro@", "パソコン", u"localhost"},
        {u"taro@", "", u"localhost"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(hikyaku::MessageIdDomain(r.sender, r.host), r.domain) << r.host;

    const hikyaku::MessageStamp a = hikyaku::NewMessageStamp(u"taro@example.jp");
    const hikyaku::MessageStamp b = hikyaku::NewMessageStamp(u"taro@example.jp");
    EXPECT_NE(a.MessageId, b.MessageId);
    EXPECT_EQ(a.MessageId.substr(a.MessageId.size() - 12), u"@example.jp>");
}

// The Date line carries the local offset (POSIX zone texts need no zone files).
#if !defined(_WIN32)  // POSIX files and time zones
TEST(EncMessageStamp, LocalOffset) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const auto& [zone, offset] : {std::pair{"JST-9", u" +0900"}, std::pair{"UTC0", u" +0000"},
                                       std::pair{"NST3:30", u" -0330"}}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        const std::u16string date = hikyaku::NewMessageStamp(u"a@b.jp").Date;
        EXPECT_EQ(date.substr(date.size() - 6), offset) << zone;
    }
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}
#endif  // POSIX

TEST_F(EncComposeFiles, BoundaryTheTextCannotHold) {
    std::u16string x = write("x.txt", "abc");
    const struct {
        const char* name;
        std::u16string message;
        bool suffix;
    } rows[] = {
        {"a closing delimiter line", u"Hello\r\n--HikyakuBin Attachment Boundary--\r\nbye", true},
        {"a delimiter at the very start", u"--HikyakuBin Attachment Boundary", true},
        {"a delimiter with more after it", u"a\r\n--HikyakuBin Attachment Boundaryx", true},
        {"the boundary inside a line", u"a --HikyakuBin Attachment Boundary", false},
        {"the boundary without dashes", u"HikyakuBin Attachment Boundary", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ComposedMessage m = compose(request(u"Hi", u"Taro", r.message, x));
        std::u16string boundary = u"HikyakuBin Attachment Boundary";
        if (r.suffix) {
            const std::u16string start =
                u"Content-type: multipart/mixed;\r\n boundary=\"" + boundary;
            const std::size_t at = m.MailHeader.find(start);
            ASSERT_NE(at, std::u16string::npos);
            const std::u16string suffix = m.MailHeader.substr(at + start.size(), 16);
            for (char16_t c : suffix) EXPECT_TRUE(std::isalnum(static_cast<int>(c))) << char(c);
            EXPECT_EQ(m.MailHeader.substr(at + start.size() + 16, 3), u"\"\r\n");
            EXPECT_EQ(r.message.find(suffix), std::u16string::npos);
            boundary += suffix;
        } else {
            EXPECT_NE(m.MailHeader.find(kMultipart), std::u16string::npos);
        }
        const std::u16string delimiter = u"--" + boundary + u"\r\n";
        const std::u16string header = m.MailHeader;
        EXPECT_EQ(m.MailText, header + delimiter + kJapaneseText + u"\r\n" + jis(r.message) +
                                  u"\r\n" + delimiter +
                                  u"Content-Type: application/octet-stream; name=\"x.txt\"\r\n"
                                  u"Content-Transfer-Encoding: base64\r\n\r\nYWJj\r\n\r\n--" +
                                  boundary + u"--\r\n");
    }
}

#if !defined(_WIN32)  // Windows names cannot hold '"' or '\\'
TEST_F(EncComposeFiles, AttachmentNameIsEscaped) {
    std::u16string p = write("a\"b\\c.txt", "abc");
    ComposedMessage m = compose(request(u"Hi", u"Taro", u"", p));
    EXPECT_NE(m.MailText.find(partHeader(u"a\\\"b\\\\c.txt")), std::u16string::npos);
    EXPECT_EQ(m.AttachNames, (std::vector<std::u16string>{u"a\"b\\c.txt"}));
}
#endif

// A file whose bytes read are not as many as its size at open matches no state of it.
#if !defined(_WIN32)  // POSIX files and time zones
TEST_F(EncComposeFiles, AttachmentThatChangesWhileReadIsRefused) {
    for (const std::string p : {"/proc/self/status", "/sys/devices/system/cpu/possible"}) {
        if (!fs::exists(p)) continue;
        const std::u16string path = hikyaku::fileNameText(p);
        SendRequest q = request(u"Hi", u"Taro", u"x", path);
        EXPECT_EQ(CheckRequest(q), u"");  // it can be opened and read
        ComposedMessage m;
        std::u16string error;
        EXPECT_FALSE(ComposeMessage(q, m, error));
        EXPECT_EQ(error, u"添付ファイルが読み込みの間に変わりました: " + path);
    }
}

TEST_F(EncComposeFiles, UnreadableAttachments) {
    std::u16string good = write("good.txt", "ok");
    fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::u16string fifoText = hikyaku::fileNameText(fifo.string());
    const struct {
        std::u16string list, message;
    } rows[] = {
        {path("missing.txt"), u"添付ファイルが見つかりません: " + path("missing.txt")},
        {good + u"," + path("gone/x"), u"添付ファイルが見つかりません: " + path("gone/x")},
        {good + u",", u"添付ファイルのパスが空です（「,」の前後を確認してください）。"},
        {u"," + good, u"添付ファイルのパスが空です（「,」の前後を確認してください）。"},
        {path(""), u"添付ファイルのパスはフォルダです: " + path("")},
        {fifoText, u"添付ファイルが通常のファイルではありません: " + fifoText},
        {good + u"\nx", u"添付ファイルのパスに改行文字またはNUL文字が含まれています。"},
        {good + u" ", u"添付ファイルが見つかりません: " + good + u" "},  // spaces stay in paths
    };
    for (const auto& r : rows) {
        SendRequest req = request(u"Hi", u"Taro", u"x", r.list);
        EXPECT_EQ(CheckRequest(req), r.message);
        ComposedMessage m;
        std::u16string error;
        EXPECT_FALSE(ComposeMessage(req, m, error));
        EXPECT_EQ(error, r.message);
    }
    EXPECT_EQ(CheckRequest(request(u"Hi", u"Taro", u"x", good + u"," + good)), u"");
}

TEST_F(EncComposeFiles, NoAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::u16string locked = write("locked.txt", "secret");
    fs::permissions(dir_ / "locked.txt", fs::perms::none);
    EXPECT_EQ(CheckRequest(request(u"Hi", u"Taro", u"x", locked)),
              u"添付ファイルを読み込めません: " + locked);
}
#endif  // POSIX

}  // namespace
