// SPDX-License-Identifier: MIT
// The INI format on whole files: what a read gives and what a write leaves behind.

#include "settings/profile_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using tansaku::profile::Encoding;
using tansaku::profile::fileEncoding;
using tansaku::profile::findProfileValue;
using tansaku::profile::profileValueAsRead;
using tansaku::profile::withProfileValue;

// What ReadIniValue hands back, on bytes: the value as read, or "" when there is none.
std::string read(const std::string& file, const std::string& section, const std::string& key,
                 Encoding encoding = Encoding::Cp932) {
    // A missing section or key and an empty value both come out as "", so the rows for missing
    // names and the "emptyValue" row cannot tell the two apart through this helper.
    const auto raw = findProfileValue(file, section, key, encoding);
    return raw ? profileValueAsRead(*raw) : std::string();
}

// One row of the read table. The encoding stands last with a default so that code page 932 rows
// can leave it out; a row for a UTF-8 file has to name it, since nothing here calls fileEncoding
// to find it.
struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // The whole file as bytes. A row with a NUL needs the s suffix on its literal, because a plain
    // literal converted to std::string ends at the first NUL and the row would test a shorter
    // file.
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
    Encoding encoding = Encoding::Cp932;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

// The table holds the knowledge; a new rule of the format needs a new row and no new code here.
TEST_P(ProfileRead, GivesTheValueAsTheProfileReaderDoes) {
    const auto& c = GetParam();
    EXPECT_EQ(read(c.file, c.section, c.key, c.encoding), c.expected);
}

// All four bytes are outside ASCII, and 8E is the second byte of the first character as well as
// the first byte of the second: the text reads correctly only when it is walked in pairs from its
// start.
const std::string kanji = "\x8c\x8e\x8e\x9f";  // 月次 in code page 932

// The rows together fix the order of the steps: cut at the NUL, trim the blanks, then take one
// pair of equal quotes. With To="a, NUL, b" the cut leaves "a with no closing quote, so the lone
// quote stays. With Subject =  "  月次 "  the outer blanks go first, the quotes follow, and the
// blanks inside them survive. For ""a"" a single pair goes and "a" keeps its own. Trimming after
// the quotes were removed would lose the inner blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    testing::Values(
        ReadCase{"plain", "[Tansaku]\r\nSmtpServer=mail.example.jp\r\n", "Tansaku", "SmtpServer",
                 "mail.example.jp"},
        ReadCase{"caseOfSectionAndKey", "[TANSAKU]\nsmtpserver=x\n", "Tansaku", "SmtpServer", "x"},
        ReadCase{"blanksAroundEverything", "  [ Tansaku ]  \r\n\t SmtpPort \t=  25 \t\r\n",
                 "Tansaku", "SmtpPort", "25"},
        ReadCase{"quotesAfterBlanks", "[Tansaku]\r\nSubject =  \"  " + kanji + " \"  \r\n",
                 "Tansaku", "Subject", "  " + kanji + " "},
        ReadCase{"onePairOfQuotesOnly", "[Tansaku]\nTo=\"\"a\"\"\n", "Tansaku", "To", "\"a\""},
        ReadCase{"loneQuoteStays", "[Tansaku]\nTo=\"a\n", "Tansaku", "To", "\"a"},
        ReadCase{"singleQuotesGo", "[Tansaku]\nTo='a'\n", "Tansaku", "To", "a"},
        ReadCase{"singleQuotesAfterBlanks", "[Tansaku]\nTo=  ' a '\t\n", "Tansaku", "To", " a "},
        ReadCase{"emptySingleQuotes", "[Tansaku]\nTo=''\n", "Tansaku", "To", ""},
        ReadCase{"loneSingleQuoteStays", "[Tansaku]\nTo='\n", "Tansaku", "To", "'"},
        ReadCase{"mixedQuotesStay", "[Tansaku]\nTo='a\"\n", "Tansaku", "To", "'a\""},
        ReadCase{"doubleInsideSingle", "[Tansaku]\nTo='\"a\"'\n", "Tansaku", "To", "\"a\""},
        // A line's text ends at its first NUL, as the C string the profile reader returns.
        ReadCase{"nulEndsTheValue", "[Tansaku]\r\nSmtpServer=127.0.0.1\0junk\r\n"s, "Tansaku",
                 "SmtpServer", "127.0.0.1"},
        ReadCase{"blanksBeforeANulGo", "[Tansaku]\nTo=a \0 b\n"s, "Tansaku", "To", "a"},
        ReadCase{"nulInsideQuotes", "[Tansaku]\nTo=\"a\0b\"\n"s, "Tansaku", "To", "\"a"},
        ReadCase{"nulBeforeTheEqualsSign", "[Tansaku]\nTo\0=a\n"s, "Tansaku", "To", ""},
        ReadCase{"nulOnAnotherLine", "[Tansaku]\nFrom=x\0\nTo=b\n"s, "Tansaku", "To", "b"},
        ReadCase{"nulInAHeading", "[Tansaku\0]\nTo=a\n"s, "Tansaku", "To", "a"},
        // Notepad's byte-order mark is not part of the first line.
        ReadCase{"byteOrderMarkBeforeTheSection", "\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\n", "Tansaku",
                 "To", "a", Encoding::Utf8},
        ReadCase{"byteOrderMarkAndACodePageName", "\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\n", "Tansaku",
                 "To", "a"},
        // 月 is E6 9C 88 in UTF-8: in code page 932 both 9C and 88 would start a pair and
        // swallow the "]".
        ReadCase{"utf8NameBeforeABracket", "[\xE6\x9C\x88]\nTo=a\n", "\xE6\x9C\x88", "To", "a",
                 Encoding::Utf8},
        ReadCase{"utf8Value", "[Tansaku]\nSubject= \xE6\x9C\x88\xE6\xAC\xA1 \n", "Tansaku",
                 "Subject", "\xE6\x9C\x88\xE6\xAC\xA1", Encoding::Utf8},
        ReadCase{"emptyValue", "[Tansaku]\nTo=\n", "Tansaku", "To", ""},
        ReadCase{"equalsInValue", "[Tansaku]\nTo=a=b\n", "Tansaku", "To", "a=b"},
        ReadCase{"missingKey", "[Tansaku]\nFrom=a\n", "Tansaku", "To", ""},
        ReadCase{"keyOfAnotherSection", "[Other]\nTo=a\n[Tansaku]\nFrom=b\n", "Tansaku", "To", ""},
        ReadCase{"keyBeforeAnySection", "To=a\n[Tansaku]\n", "Tansaku", "To", ""},
        ReadCase{"missingSection", "[Other]\nTo=a\n", "Tansaku", "To", ""},
        ReadCase{"firstKeyWins", "[Tansaku]\nTo=a\nTo=b\n", "Tansaku", "To", "a"},
        ReadCase{"commentIsNoKey", "[Tansaku]\n;To=a\nTo=b\n", "Tansaku", "To", "b"},
        ReadCase{"lastLineWithoutEnd", "[Tansaku]\r\nTo=a", "Tansaku", "To", "a"},
        ReadCase{"lineEndsOfCrOnly", "[Tansaku]\rFrom=a\rTo=b\r", "Tansaku", "To", "b"},
        // ア (83 41) and ヂ (83 61) differ only in a byte that looks like "A" and "a".
        ReadCase{"doubleByteNamesCompareExactly", "[Tansaku]\n\x83\x61=no\n\x83\x41=yes\n",
                 "Tansaku", "\x83\x41", "yes"},
        // ゾ is 83 5D: its second byte is "]" and does not end the heading.
        ReadCase{"bracketAsSecondByte", "[\x83\x5d\x83\x93]\nTo=a\n", "\x83\x5d\x83\x93", "To",
                 "a"},
        ReadCase{"emptyFile", "", "Tansaku", "To", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts bytes and not characters, and a double-byte character that crosses it is
// dropped whole, so a result may be 253 bytes long.
TEST(ProfileRead, KeepsAtMost254BytesAndNeverHalfACharacter) {
    // One byte short of the limit: a single-byte character still fits behind it, a double-byte one
    // does not.
    const std::string bytes253(253, 'a');
    const std::string a = "\x82\xa0";  // あ
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {std::string(254, 'a'), std::string(254, 'a')},
        {std::string(255, 'a'), std::string(254, 'a')},
        {bytes253 + a, bytes253},  // the character would end at byte 255
        {std::string(252, 'a') + a, std::string(252, 'a') + a},
    };
    // In the third case 253 + 2 = 255 bytes pass the limit, so both bytes of あ go and 253 remain;
    // in the fourth 252 + 2 = 254 fit exactly and nothing is cut.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read("[Tansaku]\r\nSubject=" + cases[i].value + "\r\n", "Tansaku", "Subject"),
                  cases[i].expected)
            << "case " << i;
    }
    // 127 double-byte characters are 254 bytes, 128 are cut to 127.
    std::string many;
    // 128 characters of 2 bytes make 256, so exactly one whole character has to fall off.
    for (int i = 0; i < 128; ++i) many += a;
    EXPECT_EQ(read("[Tansaku]\nSubject=" + many + "\n", "Tansaku", "Subject"), many.substr(0, 254));
    // The cut comes after the quotes are gone: 254 bytes between quotes read whole.
    EXPECT_EQ(read("[Tansaku]\nTo=\"" + std::string(254, 'b') + "\"\n", "Tansaku", "To"),
              std::string(254, 'b'));
}

// The test is strict because the answer decides how all names and values of the file are walked.
// Plain ASCII reads the same either way and counts as code page 932, so a later Japanese value is
// written in that code page. One bad sequence anywhere is enough to rule UTF-8 out: in the "mixed"
// case E6 9C 88 is a good character, but the 8C after it cannot start one, and the whole file is
// taken as code page 932.
TEST(ProfileEncoding, UTF8WhenMarkedOrValidWithBytesOutsideAscii) {
    const struct {
        std::string file;
        Encoding expected;
    } cases[] = {
        {"", Encoding::Cp932},
        {"[Tansaku]\r\nTo=a@example.jp\r\n", Encoding::Cp932},
        {"\xEF\xBB\xBF", Encoding::Utf8},
        {"\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\n", Encoding::Utf8},
        {"[Tansaku]\nSubject=\xE6\x9C\x88\xE6\xAC\xA1\xE5\xA0\xB1\xE5\x91\x8A\n", Encoding::Utf8},
        {"Subject=\xF0\x9F\x93\xA7\n", Encoding::Utf8},           // four bytes
        {"[Tansaku]\nSubject=" + kanji + "\n", Encoding::Cp932},  // 月次 in 932
        {"Subject=\xC0\xAF\n", Encoding::Cp932},                  // overlong "/"
        {"Subject=\xED\xA0\x80\n", Encoding::Cp932},              // a surrogate
        {"Subject=\xF4\x90\x80\x80\n", Encoding::Cp932},          // past U+10FFFF
        {"Subject=\xE6\x9C", Encoding::Cp932},                    // cut short
        {"Subject=\xE6\x9C\x88\x8C\x8E\n", Encoding::Cp932},      // mixed
    };
    // The rows have no names, so the index in the message is what identifies a failing one,
    // counted from 0.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fileEncoding(cases[i].file), cases[i].expected) << "case " << i;
    }
}

// One row of the write table. It has no section and no encoding: the test body always writes to
// "Tansaku" and leaves the encoding to the default of withProfileValue.
struct WriteCase {
    const char* name;
    std::string before;
    std::string key;
    std::string value;
    // The complete file expected after the write, so that a changed byte in any other line fails
    // the row too.
    std::string after;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

// Each row is checked twice, against the exact bytes and by reading the value back, which ties the
// writer's idea of the format to the reader's.
TEST_P(ProfileWrite, ChangesOnlyTheOneValue) {
    const auto& c = GetParam();
    const std::string after = withProfileValue(c.before, "Tansaku", c.key, c.value);
    EXPECT_EQ(after, c.after);
    // What was written reads back, line breaks as blanks.
    std::string expected = c.value;
    // CR and LF are replaced one for one, so a CR LF pair gives two blanks: "a\r\n[Evil]\nX=1"
    // becomes "a  [Evil] X=1".
    for (char& ch : expected) {
        if (ch == '\r' || ch == '\n') ch = ' ';
    }
    // This holds for values of at most 254 bytes without outer blanks, enclosing quotes or a NUL,
    // since a read would take those off; a row with such a value would fail here even with the
    // right bytes in the file.
    EXPECT_EQ(read(after, "Tansaku", c.key), expected);
}

// Put in front of a section to show that a comment, a foreign section and a blank line come
// through a write untouched. It ends with a blank line, so a new section appended to it follows
// directly, with no second blank line.
const std::string others = "; settings of Tansaku\r\n[Other]\r\nA=1\r\n\r\n";

// New lines take the line end the file already uses, LF or CR LF; a file that has none yet, empty
// or a bare "[Tansaku]", gets CR LF. A new key goes behind the last line with text in its section,
// so the blank line before "[Last]" stays between the sections. A replacement keeps all up to the
// value, "smtpport = " included, and drops the blanks after the old one. A last line without an
// end stays without one when its value is replaced, but is ended first when something is added
// after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    testing::Values(
        WriteCase{"emptyFileGetsTheSection", "", "SmtpServer", "mail",
                  "[Tansaku]\r\nSmtpServer=mail\r\n"},
        WriteCase{"replacedInPlace",
                  others + "[Tansaku]\r\nSmtpServer=old\r\nTo=x\r\n\r\n[Last]\r\nB=2\r\n",
                  "SmtpServer", "new",
                  others + "[Tansaku]\r\nSmtpServer=new\r\nTo=x\r\n\r\n[Last]\r\nB=2\r\n"},
        WriteCase{"replacedKeepsTheKeysSpelling", "[TANSAKU]\r\nsmtpport = 25 \r\n", "SmtpPort",
                  "587", "[TANSAKU]\r\nsmtpport = 587\r\n"},
        WriteCase{"replacedOnLastLineWithoutEnd", "[Tansaku]\nTo=a", "To", "b", "[Tansaku]\nTo=b"},
        WriteCase{"newKeyAtTheEndOfItsSection",
                  others + "[Tansaku]\r\nTo=x\r\n\r\n[Last]\r\nB=2\r\n", "Subject", "s",
                  others + "[Tansaku]\r\nTo=x\r\nSubject=s\r\n\r\n[Last]\r\nB=2\r\n"},
        WriteCase{"newKeyUnderABareHeading", "[Tansaku]\r\n[Last]\r\n", "To", "t",
                  "[Tansaku]\r\nTo=t\r\n[Last]\r\n"},
        WriteCase{"newKeyAfterHeadingWithoutEnd", "[Tansaku]", "To", "t", "[Tansaku]\r\nTo=t\r\n"},
        WriteCase{"newSectionAtTheEndOfAnLfFile", "[Other]\nA=1", "From", "a",
                  "[Other]\nA=1\n[Tansaku]\nFrom=a\n"},
        WriteCase{"newSectionAtTheEndOfACrLfFile", others, "From", "a",
                  others + "[Tansaku]\r\nFrom=a\r\n"},
        WriteCase{"lfFileKeepsLf", "[Tansaku]\nTo=x\n", "From", "f", "[Tansaku]\nTo=x\nFrom=f\n"},
        WriteCase{"lineBreaksInTheValueBecomeBlanks", "[Tansaku]\r\n", "Subject",
                  "a\r\n[Evil]\nX=1", "[Tansaku]\r\nSubject=a  [Evil] X=1\r\n"},
        WriteCase{"japaneseBytesAsGiven", "[Tansaku]\r\n", "Subject", kanji,
                  "[Tansaku]\r\nSubject=" + kanji + "\r\n"},
        WriteCase{"byteOrderMarkKeepsItsOneSection", "\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\n", "To", "b",
                  "\xEF\xBB\xBF[Tansaku]\r\nTo=b\r\n"},
        WriteCase{"byteOrderMarkNewKey", "\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\n", "From", "f",
                  "\xEF\xBB\xBF[Tansaku]\r\nTo=a\r\nFrom=f\r\n"},
        WriteCase{"byteOrderMarkAlone", "\xEF\xBB\xBF", "To", "b",
                  "\xEF\xBB\xBF[Tansaku]\r\nTo=b\r\n"},
        WriteCase{"whatFollowsANulIsReplacedToo", "[Tansaku]\nSmtpServer=127.0.0.1\0junk\nTo=x\n"s,
                  "SmtpServer", "mail", "[Tansaku]\nSmtpServer=mail\nTo=x\n"},
        WriteCase{"otherLinesKeepTheirNul", "[Tansaku]\nA=1\0x\n"s, "To", "t",
                  "[Tansaku]\nA=1\0x\nTo=t\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// In a UTF-8 file a name is found by its UTF-8 bytes: the value is replaced in its line,
// not added in a second section.
TEST(ProfileWrite, AUtf8FileIsWalkedAsUtf8) {
    // Walked in code page 932, E6 9C would form one pair and 88 5D the next, and the heading would
    // not end at its bracket.
    const std::string month = "\xE6\x9C\x88";  // 月
    const std::string file = "[" + month + "]\nTo=a\n[Tansaku]\nTo=x\n";
    // "To" stands in both sections with different values, so a write that missed the first
    // heading, or hit the wrong section, shows up in the result.
    EXPECT_EQ(withProfileValue(file, month, "To", "b", Encoding::Utf8),
              "[" + month + "]\nTo=b\n[Tansaku]\nTo=x\n");
    // Still "a": withProfileValue returns a new string and leaves the one it was given as it was.
    EXPECT_EQ(read(file, month, "To", Encoding::Utf8), "a");
}

}  // namespace
