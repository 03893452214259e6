// SPDX-License-Identifier: MIT
// Reading mailed reports back: the decodings, the report's lines found by their captions,
// mails of every form a mailbox may hold, the mailboxes themselves, and the CSV form.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/panel/pc_info_report.h"
#include "app/reports/mail_decode.h"
#include "app/reports/mail_message.h"
#include "app/reports/mail_sources.h"
#include "app/reports/report_records.h"
#include "app/reports/report_text.h"
#include "base/text/cp932.h"
#include "mail/encoding/japanese_mail_text.h"
#include "probes/drives/drive_list.h"

using namespace tansaku::reports;
using tansaku::DriveInfo;
using tansaku::panel::Label;
using tansaku::panel::LabelCount;
using tansaku::panel::PanelTexts;

namespace {

// Converts through QString so that failure messages and UTF-8 mail bodies can be built from the
// program's UTF-16 texts.
std::string utf8(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}
// The one-byte-a-character form the mail component composes in, as bytes.
std::string bytesOf(std::u16string_view byteText) {
    std::string bytes;
    // The cast keeps the low eight bits of a unit, so the input may hold only values up to 0xFF. A
    // kanji passed here by mistake would lose its upper byte without any error: U+65E5 would
    // become 0xE5.
    for (const char16_t c : byteText) bytes.push_back(static_cast<char>(c));
    return bytes;
}
// Gives the ISO-2022-JP bytes of a text. ConvertToJis returns one byte per UTF-16 unit, so its
// result still has to go through bytesOf before it can stand in a mail.
std::string jis(std::u16string_view text) { return bytesOf(hikyaku::ConvertToJis(text)); }

// Fills every label with a value built from its own label name, so that a value read back under
// the wrong caption shows up in a comparison. A few labels then get the values that are hard to
// read back. ReportsText compares against a second call of this function, so it must give the same
// texts for the same name.
PanelTexts machineTexts(std::u16string_view name) {
    PanelTexts texts;
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        // The first three characters of the label name are dropped. A name shorter than three
        // would make substr throw.
        texts[label] = u"値" + std::u16string(tansaku::panel::LabelName(label).substr(3));
    }
    // These assignments have to follow the loop, which would otherwise overwrite them with the
    // generated values.
    texts[Label::ComputerName] = std::u16string(name);
    texts[Label::TotalPhys] = u"24,680,700KB";
    // In seconds this is 86,400 + 7,200 + 180 + 4 = 93,784, the number the CSV test looks for in
    // the uptime column.
    texts[Label::TickCount] = u"1日2時3分4秒";
    texts[Label::NetworkDNSAddress] = u"10.0.0.1\r\n10.0.0.2";            // a value of two lines
    texts[Label::DefaultPrinter] = u"";                                   // the caption alone
    texts[Label::MicrosoftNetwork] = u"WORKGROUP：社内(ワークグループ)";  // a colon inside
    return texts;
}

// Three drives for three cases: a volume name that is known but empty, a drive of only 512 bytes,
// and a drive that gave no names at all. Empty and absent names must stay distinct through writing
// and reading.
std::vector<DriveInfo> machineDrives() {
    // The total is 258,019.6133 MB, which two decimals cannot hold. Read back from the text it
    // becomes 258,019.61 x 1,048,576 = 270,553,170,575 without the fraction, 3,441 bytes less than
    // here. The free space, 1,025 bytes, is chosen to survive exactly.
    return {{u"/", 3, u"", u"ext4", 270'553'174'016.0, 1'025.0},
            {u"/media/USB", 2, u"写真", u"vfat", 512.0, 0.0},
            {u"/mnt/nas", 4, std::nullopt, std::nullopt, 0.0, 0.0}};
}

// Composes the report with the program's own functions instead of a fixed text, so a change of the
// template reaches the reading tests at once.
std::u16string reportText(std::u16string_view name) {
    return tansaku::panel::PcInfoReport(machineTexts(name),
                                        tansaku::DriveListText(machineDrives()));
}

// A mail as the mail component sends it: ISO-2022-JP, 7bit, encoded-word headers.
std::string sentMail(std::u16string_view name,
                     std::string_view date = "Fri, 18 Dec 2026 09:00:00 +0900") {
    // The address stays outside the encoded word, since only the display name may be encoded. The
    // empty line after the last header ends the head, and the JIS body follows it. The default
    // date is midnight UTC on 18 December, which the sentAt check relies on.
    return "Subject: " + bytesOf(hikyaku::EncodeWord(u"PC情報")) +
           "\r\nFrom: " + bytesOf(hikyaku::EncodeWord(u"山田太郎")) + " <taro@example.jp>\r\n" +
           "To: inventory@example.jp\r\nDate: " + std::string(date) +
           "\r\nMessage-ID: <1.2@example.jp>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=\"ISO-2022-JP\"\r\n"
           "Content-Transfer-Encoding: 7bit\r\n\r\n" +
           jis(reportText(name));
}

// Encodes a body as MIME base64, in lines of at most 76 characters with CRLF ends. The decoder
// therefore has to skip line ends in the middle of the data.
std::string base64(std::string_view bytes) {
    std::u16string text =
        hikyaku::EncodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string lines;
    // substr stops at the end of the text, so the last line may be shorter: 160 characters give
    // lines of 76, 76 and 8. Empty input gives no line at all.
    for (std::size_t i = 0; i < text.size(); i += 76) lines += bytesOf(text.substr(i, 76)) + "\r\n";
    return lines;
}

// Encodes a body as quoted-printable: line ends pass through, "=" and bytes from 0x80 up become
// "=XX", and long lines are broken with a soft break that the decoder must remove again.
std::string quotedPrintable(std::string_view bytes) {
    std::string out;
    std::size_t column = 0;
    for (const char c : bytes) {
        // Where char is signed, a UTF-8 byte is negative. Without this cast it would fail the test
        // for 0x80 and would print as more than two hex digits.
        const auto b = static_cast<unsigned char>(c);
        std::string piece;
        // A real line end starts a new line of output, so the column count begins again. Encoding
        // it would turn the report's lines into one.
        if (c == '\r' || c == '\n') {
            out.push_back(c);
            column = 0;
            continue;
        }
        if (b >= 0x80 || c == '=') {
            // Room for "=", two hex digits and the terminating zero that snprintf writes.
            char hex[4];
            std::snprintf(hex, sizeof hex, "=%02X", b);
            piece = hex;
        } else {
            piece.push_back(c);
        }
        // The limit is 75 so that the "=" of the soft break still fits within 76 characters. A
        // piece is never split: at column 73 a three-character escape would reach 76, so the break
        // comes before it.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

// Removes every CR, not only those before an LF. JIS kanji are made of bytes from 0x21 to 0x7E, so
// no character of the mail loses a byte.
std::string lfOnly(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r') out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(ReportsDecode, TransferEncodingsAndCharsets) {
    // The line end between the groups is skipped, not taken as data or as the end.
    EXPECT_EQ(DecodeBase64("5pel5pys\r\n6Kqe"), "日本語");
    // The two characters "ZA" carry twelve bits, of which the first eight are "d". The missing
    // padding does not cost the byte.
    EXPECT_EQ(DecodeBase64("YWJj\r\nZA"), "abcd");  // a cut-off last group
    // Three rules in one text: "=3D" is an equals sign, "=" before a line end joins the lines, and
    // three escapes make up the bytes of one UTF-8 character.
    EXPECT_EQ(DecodeQuotedPrintable("a=3Db=\r\nc =E6=97=A5"), "a=bc 日");
    EXPECT_EQ(DecodeQuotedPrintable("end="), "end");
    EXPECT_EQ(DecodeQuotedPrintable("a=ZZb"), "a=ZZb");  // a stray "=" stays

    // ESC $ B switches to two-byte kanji and ESC ( B back to ASCII, so "F|" is 日 only between
    // them. Broken input gives U+FFFD and decoding goes on: for the unknown escape only the ESC
    // byte is replaced, and "$Zx" stays as text.
    const std::pair<std::string, std::u16string> jisCases[] = {
        {"\x1b$BF|K\\\x1b(B", u"日本"},
        {"abc\x1b$BF|\x1b(Bdef", u"abc日def"},
        {"\x1b(I\x31\x32\x1b(B", u"ｱｲ"},      // half-width katakana set
        {"\x1b$BF", u"\uFFFD"},               // cut off inside a kanji
        {"\x1b$BF|\r\nabc", u"日\r\nabc"},    // a line end returns to ASCII
        {"\x1b$Zx", u"\uFFFD$Zx"},            // an unknown escape
        {std::string("\xff", 1), u"\uFFFD"},  // 8-bit bytes have no place here
    };
    for (const auto& [bytes, text] : jisCases) EXPECT_EQ(DecodeIso2022Jp(bytes), text) << bytes;
    // Everything the mail component writes reads back, NEC special characters too.
    const std::u16string sample = u"①カタカナ漢字～－ 髙 ㈱ \\ [] ABC";
    // The expected text goes through code page 932 as well, because some characters have more than
    // one Unicode form. What must match is the form the code page gives back, not necessarily the
    // one typed in the sample.
    EXPECT_EQ(DecodeIso2022Jp(jis(sample)), hikyaku::cp932::decode(hikyaku::cp932::encode(sample)));

    EXPECT_EQ(DecodeCharset("\x93\xfa\x96\x7b", "Shift_JIS"), u"日本");
    EXPECT_EQ(DecodeCharset("日本", "UTF-8"), u"日本");
    // These are the first two bytes of a three-byte character. One U+FFFD comes out for each byte,
    // not one for the whole.
    EXPECT_EQ(DecodeCharset("\xe6\x97", "utf-8"), u"\uFFFD\uFFFD");  // cut off
    // An unknown charset gives no text at all instead of a guess, so RecordOfMail can name the
    // charset in its reason.
    EXPECT_FALSE(DecodeCharset("abc", "koi8-r"));
}

TEST(ReportsDecode, HeaderWords) {
    // White space between two neighbouring encoded words is dropped, because a long text is split
    // that way, while the spaces next to plain text stay. In the Q form "_" stands for a space. A
    // word that cannot be decoded is kept letter for letter.
    const std::pair<std::string, std::u16string> cases[] = {
        {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", u"日本"},
        {"=?iso-2022-jp?b?GyRCRnwbKEI=?= =?ISO-2022-JP?B?GyRCS1wbKEI=?=", u"日本"},  // joined
        {"=?UTF-8?Q?=E6=97=A5_x?= <a@b>", u"日 x <a@b>"},
        {"a =?UTF-8?B?5pel?= b", u"a 日 b"},
        {"=?koi8-r?B?YWJj?=", u"=?koi8-r?B?YWJj?="},            // unknown: left as it stands
        {"=?UTF-8?B?5pel", u"=?UTF-8?B?5pel"},                  // never closed
        {"山田 <taro@example.jp>", u"山田 <taro@example.jp>"},  // 8-bit UTF-8 (RFC 6532)
        {"\x8eR\x93\x63", u"山田"},                             // 8-bit, not UTF-8: code page 932
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(DecodeHeaderValue(value), text) << value;
    // Many starts of words and no end: read through once, not once per start.
    std::string many;
    for (int i = 0; i < 1'000'000; ++i) many += "=?ab";
    // The text is ASCII and nothing in it decodes, so its 4,000,000 bytes must come back as as
    // many UTF-16 units. A search for the end repeated at every start would make the time grow
    // with the square of the length.
    EXPECT_EQ(DecodeHeaderValue(many).size(), many.size());
}

// The round trip of a whole report. It covers the values that could upset the reader: one of two
// lines, an empty one, and one with the caption's own colon inside.
TEST(ReportsText, EveryValueAndDriveReadsBack) {
    const std::optional<ReadBack> back = ReadReport(reportText(u"PC-07"));
    ASSERT_TRUE(back);
    const PanelTexts texts = machineTexts(u"PC-07");
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        EXPECT_EQ(back->texts[label], texts[label]) << utf8(tansaku::panel::LabelName(label));
    }
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(back->drives.size(), 3u);
    EXPECT_EQ(back->drives[0].root, u"/");
    EXPECT_EQ(back->drives[0].typeCode, 3);
    // An empty name that is present. An absent one would fail this comparison, which is the
    // difference from the third drive below.
    EXPECT_EQ(back->drives[0].volumeName, u"");
    EXPECT_EQ(back->drives[0].fileSystemName, u"ext4");
    // Sizes are as exact as the text: 258,019.47MB and 1.0009765625KB.
    EXPECT_EQ(back->drives[0].totalBytes, 270'553'170'575.0);
    EXPECT_EQ(back->drives[0].freeBytes, 1'025.0);
    EXPECT_EQ(back->drives[1].root, u"/media/USB");
    EXPECT_EQ(back->drives[1].typeCode, 2);
    EXPECT_EQ(back->drives[1].volumeName, u"写真");
    EXPECT_EQ(back->drives[1].totalBytes, 512.0);
    EXPECT_EQ(back->drives[2].typeCode, 4);
    EXPECT_FALSE(back->drives[2].volumeName);  // "-": the drive did not say
    EXPECT_FALSE(back->drives[2].fileSystemName);
}

TEST(ReportsText, OtherVersionsOfTheTemplateAndTextsThatAreNone) {
    // Lines moved, one gone, one of a later version, LF line ends, a note before it.
    const std::u16string other =
        u"転送します。\n\n[システム情報]\nOS：Windows\nメモ：新しい項目\n続きの行\n"
        u"コンピュータ名：PC-99\n\n[起動情報]\n稼動時間：0日0時1分0秒\n\n[ドライブ情報]\n"
        u"Disk C:\\\n  Volume Name: SYS\n  File System: NTFS\n  Drive Type:  Fixed\n"
        u"  Total Space: 2,048.00MB\n  Free Space:  1024KB\n";
    // Captions are found by their text, not by their position, so the moved lines are read and the
    // note before the first heading is ignored. The line after the unknown caption belongs to that
    // caption and must not be added to an earlier value.
    const std::optional<ReadBack> back = ReadReport(other);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->texts[Label::ComputerName], u"PC-99");
    EXPECT_EQ(back->texts[Label::OperatingSystem], u"Windows");  // not "Windows\r\n続きの行"
    EXPECT_EQ(back->texts[Label::TickCount], u"0日0時1分0秒");
    // A caption that the text does not contain leaves its label empty. Only a missing computer
    // name or drive section makes the whole text fail.
    EXPECT_EQ(back->texts[Label::UserName], u"");
    ASSERT_EQ(back->drives.size(), 1u);
    EXPECT_EQ(back->drives[0].root, u"C:\\");
    // 2,048.00 x 1,048,576, with the thousands comma skipped. The free space is given in KB, so
    // 1,024 x 1,024 is expected below.
    EXPECT_EQ(back->drives[0].totalBytes, 2'147'483'648.0);
    EXPECT_EQ(back->drives[0].freeBytes, 1'048'576.0);

    const std::u16string full = reportText(u"PC-01");
    // Texts that must be refused, not read in part. The third holds the whole panel and ends just
    // before the drive heading, so a report cut off in the mail is not taken for one from a
    // machine without drives.
    const std::u16string none[] = {
        u"", u"こんにちは。\r\n",
        full.substr(0, full.find(u"[ドライブ情報]")),          // cut off before the drives
        u"[システム情報]\r\nOS：x\r\n\r\n[ドライブ情報]\r\n",  // no computer name
    };
    for (const std::u16string& text : none) EXPECT_FALSE(ReadReport(text)) << utf8(text);
    // A leading space is accepted, but an unknown unit or a unit without a number gives no size
    // rather than zero.
    EXPECT_EQ(DriveSizeBytes(u" 512Bytes"), 512.0);
    EXPECT_FALSE(DriveSizeBytes(u"12GB"));
    EXPECT_FALSE(DriveSizeBytes(u"MB"));
}

// The same report in eight wrappings must give the same record. Each mail differs in charset,
// transfer encoding, line ends or nesting, and the checks in the loop are the same for all of
// them.
TEST(ReportsMail, EveryFormAReportArrivesIn) {
    const std::string report = utf8(reportText(u"PC-07"));
    const std::string sjis = hikyaku::cp932::encode(reportText(u"PC-07"));
    // Holds no content headers and no empty line. The cases that use it add both, and without the
    // empty line the body would be read as headers.
    const std::string head =
        "From: taro@example.jp\r\nDate: Fri, 18 Dec 2026 09:00:00 +0900\r\n"
        "Message-ID: <x@y>\r\nMIME-Version: 1.0\r\n";
    // The order matters: the check after the loop takes the forwarded mail as mails[7]. A new case
    // belongs at the end.
    const std::pair<const char*, std::string> mails[] = {
        {"as the mail component sends it", sentMail(u"PC-07")},
        {"with LF line ends (as a Maildir keeps it)", lfOnly(sentMail(u"PC-07"))},
        {"UTF-8 in base64", head +
                                "Content-Type: text/plain; "
                                "charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                base64(report)},
        {"UTF-8 in quoted-printable", head +
                                          "Content-Type: text/plain; charset=UTF-8\r\n"
                                          "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
                                          quotedPrintable(report)},
        {"UTF-8, 8bit", head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + report},
        {"Shift_JIS, 8bit", head + "Content-Type: text/plain; charset=Shift_JIS\r\n\r\n" + sjis},
        {"multipart with an attachment",
         head +
             "Content-Type: multipart/mixed; boundary=\"HikyakuBin Attachment Boundary\"\r\n\r\n"
             "--HikyakuBin Attachment Boundary\r\n"
             "Content-Type: text/plain; charset=\"ISO-2022-JP\"\r\n\r\n" +
             jis(reportText(u"PC-07")) +
             "\r\n--HikyakuBin Attachment Boundary\r\nContent-Type: application/octet-stream\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\nAAAA\r\n--HikyakuBin Attachment "
             "Boundary--\r\n"},
        {"forwarded as an attachment",
         "From: boss@example.jp\r\nDate: Sat, 19 Dec 2026 10:00:00 +0900\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: "
         "text/plain\r\n\r\n"
         "FYI\r\n--b1\r\nContent-Type: message/rfc822\r\n\r\n" +
             sentMail(u"PC-07") + "\r\n--b1--\r\n"},
    };
    for (const auto& [name, mail] : mails) {
        SCOPED_TRACE(name);
        const RecordResult result = RecordOfMail(mail);
        ASSERT_TRUE(result.record) << utf8(result.reason);
        EXPECT_EQ(result.record->texts[Label::ComputerName], u"PC-07");
        // CRLF is expected for the LF-only mail too, so the reader joins the lines of a value with
        // CRLF whatever line end the mail used.
        EXPECT_EQ(result.record->texts[Label::NetworkDNSAddress], u"10.0.0.1\r\n10.0.0.2");
        EXPECT_EQ(result.record->texts[Label::MicrosoftNetwork],
                  u"WORKGROUP：社内(ワークグループ)");
        EXPECT_EQ(result.record->drives.size(), 3u);
        EXPECT_EQ(result.record->mail.Date.has_value(), true);
    }
    // The mail's own headers, decoded; a forwarded report keeps the headers of its mail.
    const RecordResult sent = RecordOfMail(sentMail(u"PC-07"));
    ASSERT_TRUE(sent.record);
    EXPECT_EQ(sent.record->mail.From, u"山田太郎 <taro@example.jp>");
    EXPECT_EQ(sent.record->mail.MessageId, u"<1.2@example.jp>");
    EXPECT_EQ(sent.record->sentAt, 1'797'552'000'000LL);  // 2026-12-18 00:00 UTC
    const RecordResult forwarded = RecordOfMail(mails[7].second);
    ASSERT_TRUE(forwarded.record);
    // The outer mail is from another sender and a day later. The record must name the machine's
    // own mail, not the person who passed it on.
    EXPECT_EQ(forwarded.record->mail.From, u"山田太郎 <taro@example.jp>");
}

TEST(ReportsMail, ForeignAndBrokenMailsSayWhy) {
    const std::string good = sentMail(u"PC-07");
    // Damage to the mail's structure and an unknown charset have reasons of their own, and the
    // rest is reported as not being a report. The last body keeps 1,000 characters: twelve lines
    // of 76 with their line ends and 64 more, which decode to 732 bytes, too few to reach the
    // drives.
    const std::pair<std::string, std::u16string> mails[] = {
        {"", u"Tansaku のレポートではありません"},
        {"Subject: hello\r\n\r\nこんにちは\r\n", u"Tansaku のレポートではありません"},
        {"Content-Type: text/plain; charset=koi8-r\r\n\r\nabc", u"知らない文字コードです: koi8-r"},
        {"Content-Type: multipart/mixed\r\n\r\nabc", u"multipart の区切りがありません"},
        {"Content-Type: text/html\r\n\r\n<p>[システム情報]</p>",
         u"Tansaku のレポートではありません"},
        {good.substr(0, good.size() / 2), u"Tansaku のレポートではありません"},  // cut off
        {"Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             base64(utf8(reportText(u"PC-07"))).substr(0, 1000),
         u"Tansaku のレポートではありません"},  // a truncated base64 body
    };
    for (const auto& [mail, reason] : mails) {
        const RecordResult result = RecordOfMail(mail);
        // Only the start of the mail goes into the message. substr accepts the empty mail as well.
        EXPECT_FALSE(result.record) << mail.substr(0, 60);
        EXPECT_EQ(result.reason, reason) << mail.substr(0, 60);
    }
    // Nesting deeper than a mail ever needs is not followed for ever.
    std::string deep = good;
    // The innermost mail is a good report, so the depth of 100 wrappers is the only thing that can
    // make it fail.
    for (int i = 0; i < 100; ++i) deep = "Content-Type: message/rfc822\r\n\r\n" + deep;
    EXPECT_FALSE(RecordOfMail(deep).record);
}

TEST(ReportsMail, DatesOfEveryCommonForm) {
    // The first four dates write the same instant: 19:00 at -0500 is 24:00 UTC, which is midnight
    // of the next day. The weekday may be missing and a comment in brackets is ignored. An
    // unreadable date gives no value, not zero, which would be a date in 1970.
    const std::pair<std::u16string, std::optional<std::int64_t>> cases[] = {
        {u"Fri, 18 Dec 2026 09:00:00 +0900", 1'797'552'000'000LL},
        {u"18 Dec 2026 00:00:00 +0000", 1'797'552'000'000LL},
        {u"Fri, 18 Dec 2026 09:00:00 +0900 (JST)", 1'797'552'000'000LL},
        {u"Thu, 17 Dec 2026 19:00:00 -0500", 1'797'552'000'000LL},
        {u"yesterday", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& [date, ms] : cases) EXPECT_EQ(MailDateMs(date), ms) << utf8(date);
}

TEST(ReportsSources, MaildirMboxAndFolders) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    namespace fs = std::filesystem;
    const fs::path root = temp.path().toStdString();
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a test reads it.
    auto write = [](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // The later mail lies in "new" and is written first, so the order checked below can come
    // neither from the order of writing nor from reading "new" first. The ":2,S" suffix of the
    // other name holds the Maildir flags.
    write(root / "Maildir/new/1700000002.M1.host", "B");
    write(root / "Maildir/cur/1700000001.M1.host:2,S", "A");
    write(root / "Maildir/cur/.hidden", "no");
    fs::create_directories(root / "Maildir/tmp");
    // An mbox: text before the first separator, a quoted "From " in a body (mboxrd), a
    // separator line longer than a read block, and a mail over the limit.
    const std::string longLine(200'000, 'x');
    // The 200,000 characters are used twice. After "From c@d" they are part of a separator and
    // must not count towards the mail "second". As the body of the next mail they exceed the limit
    // of 100,000.
    write(root / "box.mbox",
          "From a@b Fri Dec 18 09:00:00 2026\nfirst\n>From here\n>>From there\n"
          "\nFrom c@d " +
              longLine + "\nsecond\n\nFrom e@f x\n" + longLine + "\nFrom g@h x\nlast");
    write(root / "folder/b.eml", "two");
    write(root / "folder/a.eml", "one");

    // Owns copies of the texts, so that they can be compared after the walk has ended.
    struct Seen {
        std::string where, bytes;
        bool tooLarge;
    };
    // Walks one source and returns its mails in the order they were reported. The walk itself must
    // succeed: a mail over the limit is an item with a flag, not an error.
    auto read = [&](const fs::path& path, std::size_t largest = 100'000) {
        std::vector<Seen> seen;
        std::u16string error;
        EXPECT_TRUE(ForEachMail(
            path, largest,
            [&](const MailItem& item) {
                seen.push_back({item.where, std::string(item.bytes), item.tooLarge});
            },
            error))
            << utf8(error);
        return seen;
    };
    const std::vector<Seen> maildir = read(root / "Maildir");
    ASSERT_EQ(maildir.size(), 2u);
    EXPECT_EQ(maildir[0].bytes, "A");  // by name, which is by arrival
    EXPECT_EQ(maildir[1].bytes, "B");

    const std::vector<Seen> box = read(root / "box.mbox");
    ASSERT_EQ(box.size(), 4u);
    // One ">" is taken off each quoted line, so ">>From" keeps one. The empty line before the next
    // separator stays part of the mail.
    EXPECT_EQ(box[0].bytes, "first\nFrom here\n>From there\n\n");
    EXPECT_EQ(box[0].where, (root / "box.mbox").string() + ":1");
    EXPECT_EQ(box[1].bytes, "second\n\n");
    // The oversized mail is still reported, without its bytes, and the walk goes on to the mail
    // after it. The count of four depends on that.
    EXPECT_TRUE(box[2].tooLarge);
    EXPECT_EQ(box[2].bytes, "");
    EXPECT_EQ(box[3].bytes, "last");

    const std::vector<Seen> folder = read(root / "folder");
    ASSERT_EQ(folder.size(), 2u);
    EXPECT_EQ(folder[0].bytes, "one");
    // A single file is a source too. It has three bytes against a limit of two.
    EXPECT_TRUE(read(root / "folder" / "a.eml", 2)[0].tooLarge);

    std::u16string error;
    EXPECT_FALSE(ForEachMail(
        root / "nowhere", 100, [](const MailItem&) {}, error));
    EXPECT_NE(error.find(u"ありません"), std::u16string::npos);
}

TEST(ReportsCsv, OneRowPerRecordUnderItsHeader) {
    // The computer name is a spreadsheet formula containing quotes, so one field tests both the
    // guard against running it and the doubling of quotes.
    RecordResult result = RecordOfMail(sentMail(u"=HYPERLINK(\"x\")"));
    ASSERT_TRUE(result.record);
    const std::u16string header = CsvHeader();
    EXPECT_TRUE(header.starts_with(u"SchemaVersion,Date,From,Message-ID,OperatingSystem,"));
    EXPECT_TRUE(header.ends_with(u",UptimeSeconds,Drives\r\n"));
    const std::u16string row = CsvRow(*result.record);
    // The leading 1 is the SchemaVersion. The date is quoted because it contains a comma, while
    // the sender contains neither comma nor quote and stays bare.
    EXPECT_TRUE(
        row.starts_with(u"1,\"Fri, 18 Dec 2026 09:00:00 +0900\",山田太郎 <taro@example.jp>,"))
        << utf8(row);
    // A text that a spreadsheet would run is shown instead; quotes are doubled.
    EXPECT_NE(row.find(u",\"'=HYPERLINK(\"\"x\"\")\","), std::u16string::npos) << utf8(row);
    // A value of two lines stays one field.
    EXPECT_NE(row.find(u",\"10.0.0.1\r\n10.0.0.2\","), std::u16string::npos);
    // The uptime stands as plain seconds, worked out from the text 1日2時3分4秒. The drives follow as
    // JSON inside one CSV field, which is why each of its quotes appears twice.
    EXPECT_NE(row.find(u",93784,\"[{\"\"Root\"\": \"\"/\"\""), std::u16string::npos) << utf8(row);
    EXPECT_TRUE(row.ends_with(u"}]\"\r\n"));
}
