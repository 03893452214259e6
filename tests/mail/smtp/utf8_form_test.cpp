// SPDX-License-Identifier: MIT
// The UTF-8 form of the message (Charset "utf-8"), read back by Python's email package
// with its strict policy: every text comes back exactly as it was given, every byte of
// every attachment, and the transfer encoding of the body follows what the server takes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/text/file_names.h"
#include "mail/encoding/utf8_mail.h"
#include "mail/smtp/message_stream.h"

namespace {

namespace fs = std::filesystem;
using hikyaku::MessageStream;
using hikyaku::SendRequest;

// A fixed date and message id, handed to Open by both tests below. With these held still, two
// messages built from the same request can be compared byte for byte.
const hikyaku::MessageStamp kStamp = {u"Fri, 18 Dec 2026 17:49:08 +0900",
                                      u"<20261218084908.0123456789abcdef01234567@example.com>"};

std::u16string repeat(std::u16string_view s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The name is UTF-16 like the request's own texts. The bytes are a std::string, so NUL bytes in
// the random data count as content.
struct File {
    std::u16string name;
    std::string bytes;
};

// One message and what must come back. eightBitOffered is what the test passes to OfferEightBit.
// cte is the encoding the script must find, and an empty one leaves the body out of the
// comparison.
struct Case {
    const char* label;
    std::u16string subject;
    std::u16string fromName;
    std::u16string body;
    std::vector<File> files;
    bool eightBitOffered;
    const char* cte;  // the body's transfer encoding
};

// The parameter is an index into cases(), not the case itself, so it can also serve as a plain
// number in the folder's name.
class EncUtf8Form : public ::testing::TestWithParam<int> {
  protected:
    // The process id and the index keep tests that run side by side out of each other's folders,
    // as in enc_utf8_form_4321_5. The removal comes first because an earlier process with the same
    // id may have left files there.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("enc_utf8_form_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "want");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes one expected value for the Python script. Binary mode keeps CR LF as given, and the
    // temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / "want" / name, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

std::string utf8(std::u16string_view text) { return hikyaku::Utf8Bytes(text); }

// The generator is seeded with start, so a run repeats the same bytes. Each 32-bit draw is cut to
// its low 8 bits, which brings in NUL, CR, LF and bytes above 127.
std::string randomBytes(std::size_t n, unsigned start) {
    std::mt19937 gen(start);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen());
    return out;
}

// Built on the first call and kept, so the references handed out stay valid. The longest
// attachment names are near the usual limit of 255 bytes for a file name: 180 + 20 * 3 = 240 bytes
// in UTF-8 for one, 16 * 15 + 4 = 244 for the other.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"the characters strict decoders refuse in the classic form, emoji, kana",
         u"①㈱髙﨑ⅰ の報告 😀 ｶﾞｷﾞｸﾞ",
         u"髙﨑 ①",
         u"①㈱髙﨑ⅰ\r\n絵文字 😀 と ﾊﾝｶｸｶﾅ\r\n",
         {},
         true,
         "8bit"},
        // Japanese text is shorter in base64 than in quoted-printable.
        {"spacing as typed",
         u"PC情報",
         u"  山田  太郎 ",
         u"  先頭の空白\r\n末尾の空白  \r\n",
         {},
         false,
         "base64"},
        {"spaces between Japanese words",
         u"定期報告 テスト  二つ",
         u"山田",
         u"本文",
         {},
         true,
         "8bit"},
        {"spaces at the ends and ASCII beside Japanese",
         u"  Re: 月次report 2026年  ",
         u"Taro \"T\" 山田",
         u"a\r\n",
         {},
         false,
         "quoted-printable"},
        {"ASCII only",
         u"Weekly report =?not a word?=",
         u"Yamada \"Taro\" \\",
         u"Hello,\r\nall fine.",
         {},
         false,
         "quoted-printable"},
        {"a long subject folds between words",
         repeat(u"とても長い件名の試験 ", 20),
         repeat(u"長い名前", 20),
         repeat(u"長い行", 400) + u"\r\n",
         {},
         true,
         "base64"},  // a line of 3,600 octets cannot go as 8bit
        {"a blank text with attachments",
         u"添付",
         u"",
         u"   ",
         {{u"①㈱髙﨑ⅰ😀ﾊﾝｶｸ.txt", "PC情報\r\n"}, {u"empty.dat", ""}},
         true,
         ""},
        {"long attachment names and binary data",
         u"添付ファイル",
         u"山田",
         u"ファイルを添付します。",
         {{repeat(u"a", 180) + repeat(u"報", 20), randomBytes(300000, 3)},
          {repeat(u"ﾌｧｲﾙ名", 16) + u".bin", randomBytes(57 * 3, 4)},
          {u"q\"uo\\te name.txt", "x"}},
         false,
         "base64"},
        {"a text that holds the boundary",
         u"境界",
         u"",
         u"--HikyakuBin Attachment Boundary\r\n本文\r\n--HikyakuBin Attachment Boundary--\r\n",
         {{u"a.bin", "abc"}},
         true,
         "8bit"},
    };
    return all;
}

TEST_P(EncUtf8Form, PythonReadsBackExactlyWhatWasSent) {
    const Case& c = cases()[GetParam()];
    SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"taro@example.jp";
    r.SmtpFromName = c.fromName;
    r.SmtpTo = u"a@example.jp;b@example.jp";
    r.SmtpSubject = c.subject;
    r.SmtpMessage = c.body;
    r.Options.Charset = u"utf-8";
    // Each attachment is written twice: under its real name for the message to read, and as
    // att0.name and att0.bin for the script, which then needs no unusual file names to find what
    // it should expect.
    for (std::size_t k = 0; k < c.files.size(); ++k) {
        const fs::path path = dir_ / hikyaku::platformFileName(c.files[k].name);
        std::ofstream(path, std::ios::binary) << c.files[k].bytes;
        // No comma goes before the first path, so three files give "p0,p1,p2" and a case without
        // files leaves SmtpFile empty.
        if (k) r.SmtpFile += u",";
        r.SmtpFile += hikyaku::fileNameText(path.string());
        put("att" + std::to_string(k) + ".name", utf8(c.files[k].name));
        put("att" + std::to_string(k) + ".bin", c.files[k].bytes);
    }
    put("subject", utf8(c.subject));
    put("from_name", utf8(c.fromName));
    // For an empty cte neither file is written. The blank text with attachments is such a case.
    if (*c.cte) {
        put("body", utf8(c.body));
        put("cte", c.cte);
    }

    MessageStream m;
    std::u16string error;
    ASSERT_TRUE(m.Open(r, kStamp, error)) << utf8(error);
    // Comes after Open and before the first Next. The result is true only where the body really
    // goes as 8bit: the long line is offered it but expects base64, so false is right there.
    EXPECT_EQ(m.OfferEightBit(c.eightBitOffered), std::string(c.cte) == "8bit");
    // Next must add to this string, not replace it: the attachment of 300,000 bytes needs many
    // rounds, and the whole message is written out afterwards.
    std::string wire;
    while (!m.AtEnd()) ASSERT_TRUE(m.Next(wire, 4096));
    std::ofstream(dir_ / "message.eml", std::ios::binary) << wire;

    // The single quotes hold each path together as one shell argument, even with spaces in it.
    // TEST_SOURCE_DIR is a string literal that joins with its neighbours.
    const std::string cmd = "/usr/bin/python3 '" TEST_SOURCE_DIR "/utf8_parse.py' '" +
                            (dir_ / "message.eml").string() + "' '" + (dir_ / "want").string() +
                            "'";
    // Zero means that the shell found the script and the script ended without a complaint. The
    // message shows the first 3000 bytes, enough for the headers without printing a large
    // attachment.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << c.label << "\n" << wire.substr(0, 3000);
}

// Range leaves out its upper end, so the last index is size - 1 and a new case in the table is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P(Cases, EncUtf8Form, ::testing::Range(0, static_cast<int>(cases().size())));

// The classic form is untouched by the option's default: the same bytes whether Charset
// is empty or names it.
TEST(EncUtf8FormDefault, TheClassicFormStaysByteForByte) {
    SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"taro@example.jp";
    r.SmtpFromName = u"山田";
    r.SmtpTo = u"a@example.jp";
    r.SmtpSubject = u"PC情報";
    r.SmtpMessage = u"本文";
    // Changes only Charset in the shared request and opens a new stream each time, so a difference
    // between two results can come only from the charset or the offer. The checks inside are
    // EXPECT because ASSERT needs a function that returns void.
    auto wire = [&](std::u16string charset, bool offered) {
        r.Options.Charset = std::move(charset);
        MessageStream m;
        std::u16string error;
        EXPECT_TRUE(m.Open(r, kStamp, error));
        EXPECT_FALSE(m.OfferEightBit(offered));
        std::string out;
        while (!m.AtEnd()) m.Next(out, 4096);
        return out;
    };
    const std::string classic = wire(u"", false);
    // Pins down what the reference is before the two comparisons, which would also pass if the
    // three results were alike but in another form.
    EXPECT_NE(classic.find("charset=iso-2022-jp"), std::string::npos);
    EXPECT_EQ(wire(u"iso-2022-jp", true), classic);
    EXPECT_EQ(wire(u"ISO-2022-JP", false), classic);
}

}  // namespace
