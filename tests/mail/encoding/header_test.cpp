// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/cp932.h"
#include "enc_platform.h"
#include "mail/encoding/japanese_mail_text.h"

namespace {

using hikyaku::EncodeHeader;
using hikyaku::EncodeWord;
using hikyaku::FoldHeader;

std::u16string repeat(std::u16string_view s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Splits at CR LF and leaves the breaks out. Text after the last break is not returned but fails
// the check at the end; an empty block gives no lines and passes.
std::vector<std::u16string> lines(const std::u16string& block) {
    std::vector<std::u16string> out;
    std::size_t start = 0, end;
    while ((end = block.find(u"\r\n", start)) != std::u16string::npos) {
        out.push_back(block.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, block.size()) << "the block must end with CR LF";
    return out;
}

// Reads one encoded word back: base64, then ISO-2022-JP by the C library.
std::u16string readWord(const std::u16string& word) {
    const std::u16string prefix = u"=?ISO-2022-JP?B?";
    EXPECT_EQ(word.substr(0, prefix.size()), prefix);
    EXPECT_EQ(word.substr(word.size() - 2), u"?=");
    std::u16string b64 = word.substr(prefix.size(), word.size() - prefix.size() - 2);
    std::string bytes;
    unsigned acc = 0;
    int bits = 0;
    // Gathers six bits per character and emits a byte once eight are there. "Gy" is 6 and 50: 6 <<
    // 6 | 50 = 434, and 434 >> 4 = 27, the ESC byte, with four bits left over. Older bits stay in
    // acc, but the mask hides them, and the bits left at the padding are dropped.
    for (char16_t c : b64) {
        if (c == u'=') break;
        int v = c >= u'A' && c <= u'Z'   ? c - u'A'
                : c >= u'a' && c <= u'z' ? c - u'a' + 26
                : c >= u'0' && c <= u'9' ? c - u'0' + 52
                : c == u'+'              ? 62
                                         : 63;
        acc = acc << 6 | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>(acc >> bits & 0xFF));
        }
    }
    // A new converter starts in ASCII for each word, so a word reads back only if it carries its
    // own escape sequences and does not lean on the word before it.
    enc_test::Iconv fromJis("UTF-16LE", "ISO-2022-JP-2");
    auto text = fromJis.run(bytes);
    EXPECT_TRUE(text.has_value());
    return text ? enc_test::fromUtf16le(*text) : u"";
}

TEST(EncEncodeWord, Examples) {
    // "GyRC" is ESC $ B, which switches to JIS X 0208, and "GyhC" is ESC ( B, which returns to
    // ASCII. Three characters make 3 + 6 + 3 = 12 bytes and need no padding; two make 10 bytes,
    // hence the "==" in the next example.
    EXPECT_EQ(EncodeWord(u"テスト"), u"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=");
    EXPECT_EQ(EncodeWord(u"山田"), u"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=");
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    EXPECT_EQ(readWord(EncodeWord(u"日本語の件名")), u"日本語の件名");
}

TEST(EncEncodeHeader, Table) {
    const std::u16string test = u"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=";
    const std::u16string yamada = u"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";
    // Each run of Japanese text gets a space before it and one after, even inside quotes. Between
    // two words separated by a space there are thus three: the closing one, the one from the input
    // and the opening one. A surrogate pair gives a single "?".
    const struct {
        std::u16string in, out;
    } rows[] = {
        {u"Subject:hello\r\nTo:a@b;c@d\r\n", u"Subject:hello\r\nTo:a@b;c@d\r\n"},
        {u"Subject:テスト\r\n", u"Subject: " + test + u" \r\n"},
        {u"From:\"山田\" <a@b>\r\n", u"From:\" " + yamada + u" \" <a@b>\r\n"},
        {u"テスト 山田", u" " + test + u"   " + yamada + u" "},  // a space after a word: two
        {u"¥é\U0001F600", u"\\??"},  // ASCII-class characters are written as their forms
        // No JIS form: "?" outside the words, so that every word keeps its length.
        {u"テ\uE000スト\u0080", u" " + EncodeWord(u"テ") + u" ? " + EncodeWord(u"スト") + u" ?"},
        {u"", u""},
    };
    for (const auto& r : rows) EXPECT_EQ(EncodeHeader(r.in), r.out);
}

TEST(EncEncodeHeader, WordsHoldAtMostEighteenCharacters) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    const struct {
        // Eighteen characters make 3 + 36 + 3 = 42 bytes, or 56 in base64, and with 18 for the
        // frame the word has 74. A nineteenth would raise it to 78, above the 75 that RFC 2047
        // allows.
        int count;
        std::vector<int> wordSizes;
    } rows[] = {{1, {1}}, {17, {17}}, {18, {18}}, {19, {18, 1}}, {36, {18, 18}}, {40, {18, 18, 4}}};
    for (const auto& r : rows) {
        std::u16string run = repeat(u"亜", r.count);
        std::u16string out = EncodeHeader(run);
        // " " word " " word " " ...: one space before the run, one after every word.
        ASSERT_EQ(out.front(), u' ');
        ASSERT_EQ(out.back(), u' ');
        std::vector<std::u16string> words;
        // Starts behind the space that opens the run. Base64 holds no spaces, so each one found
        // from here on ends a word.
        std::size_t start = 1, sp;
        while ((sp = out.find(u' ', start)) != std::u16string::npos) {
            words.push_back(out.substr(start, sp - start));
            start = sp + 1;
        }
        ASSERT_EQ(words.size(), r.wordSizes.size()) << r.count;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(readWord(words[i]), repeat(u"亜", r.wordSizes[i]));
            if (r.wordSizes[i] == 18) {
                EXPECT_EQ(words[i].size(), 74u);
            }
        }
    }
}

TEST(EncFoldHeader, Table) {
    const std::u16string a40 = repeat(u"a", 40), b34 = repeat(u"b", 34), b35 = repeat(u"b", 35);
    // A fold puts CR LF before an existing space, which then opens the next line, so taking the
    // inserted breaks out gives the input back. In the row with two spaces, 74 + 1 for the empty
    // piece is 75 and still fits; " B" would make 77, so the break comes before the second space.
    const struct {
        std::u16string in, out;
    } rows[] = {
        {a40 + u" " + b34 + u"\r\n", a40 + u" " + b34 + u"\r\n"},      // 75: unchanged
        {a40 + u" " + b35 + u"\r\n", a40 + u"\r\n " + b35 + u"\r\n"},  // 76: folded
        {repeat(u"x", 100) + u"\r\n", repeat(u"x", 100) + u"\r\n"},    // no space: never folded
        {u"Subject:" + repeat(u"y", 90) + u"\r\n", u"Subject:" + repeat(u"y", 90) + u"\r\n"},
        {u"short  line \r\n", u"short  line \r\n"},
        // Consecutive spaces give empty pieces, which count one space each.
        {repeat(u"A", 74) + u"  B\r\n", repeat(u"A", 74) + u" \r\n B\r\n"},
        // Each line is folded on its own.
        {u"To:x\r\n" + a40 + u" " + b35 + u" c\r\nEnd\r\n",
         u"To:x\r\n" + a40 + u"\r\n " + b35 + u" c\r\nEnd\r\n"},
        {u"", u""},
        {u"\r\n", u"\r\n"},
        // A line that begins with a space is not folded before its first piece: an
        // empty line would end the header block.
        {u" " + repeat(u"z", 80) + u" y\r\n", u" " + repeat(u"z", 80) + u"\r\n y\r\n"},
        // Text after the last line break is folded and keeps having no line break.
        {a40 + u" " + b35, a40 + u"\r\n " + b35},
    };
    // Compares whole blocks, so a break that is added, lost or moved shows up along with changed
    // text.
    for (const auto& r : rows) EXPECT_EQ(FoldHeader(r.in), r.out);
}

TEST(EncFoldHeader, FortyCharacterSubject) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    std::u16string subject = repeat(u"漢字", 20);
    // Encoding has to come before folding, since FoldHeader can break only at spaces and the
    // Japanese subject has none until EncodeHeader sets them around its words.
    auto folded = lines(FoldHeader(EncodeHeader(u"Subject:" + subject + u"\r\n")));
    // The 40 characters make words of 18, 18 and 4. "Subject:" with a space and 74 more would be
    // 83, so the name stands alone; each full word then fills a line of 1 + 74 = 75.
    ASSERT_EQ(folded.size(), 4u);
    EXPECT_EQ(folded[0], u"Subject:");
    for (int i : {1, 2}) {
        EXPECT_EQ(folded[i].size(), 75u);
        EXPECT_EQ(folded[i][0], u' ');
    }
    EXPECT_EQ(folded[3].front(), u' ');
    EXPECT_EQ(folded[3].back(), u' ');
    // Drops the folding space of each line, and on the last line also the space that closes the
    // run, because readWord wants the bare word.
    std::u16string back = readWord(folded[1].substr(1)) + readWord(folded[2].substr(1)) +
                          readWord(folded[3].substr(1, folded[3].size() - 2));
    EXPECT_EQ(back, subject);
}

TEST(EncEscapeQuoted, Table) {
    // In the first row an unescaped quote would end the quoted name early, and the address inside
    // it would be read as a recipient of its own.
    const struct {
        std::u16string in, out;
    } rows[] = {
        {u"Boss\" <ceo@bank.jp>, \"x", u"Boss\\\" <ceo@bank.jp>, \\\"x"},
        {u"a\\b", u"a\\\\b"},
        {u"山田¥", u"山田\\¥"},    // the code page writes ¥ as the byte 5C
        {u"＂plain", u"＂plain"},  // full-width quote: two bytes, no escape
        {u"", u""},
    };
    for (const auto& r : rows) EXPECT_EQ(hikyaku::EscapeQuoted(r.in), r.out);
}

TEST(EncEncodeLongRuns, Table) {
    using hikyaku::EncodeLongRuns;
    // Eleven ASCII bytes need no escape sequences and give 16 base64 characters, one of them
    // padding.
    const std::u16string w11 = u"=?ISO-2022-JP?B?YWJjZGVmZ2hpams=?=";  // abcdefghijk
    // The limit is 10. A run that touches the start or end of the text gets a space on that side,
    // while spaces already there are not doubled. With quoted set, abc\"efghi counts 3 + 2 + 5 =
    // 10 and stays, whereas abcde\"fghij counts 12 and is encoded without its backslash.
    const struct {
        std::u16string in;
        bool quoted;
        std::u16string out;
    } rows[] = {
        {u"abcdefghij", false, u"abcdefghij"},  // up to the limit: as it is
        {u"abcdefghijk", false, u" " + w11 + u" "},
        {u"x abcdefghijk y", false, u"x " + w11 + u" y"},
        {u"x  abcdefghijk  テスト", false, u"x  " + w11 + u"  テスト"},
        {u"テabcdefghijkト", false, u"テ" + w11 + u"ト"},  // EncodeHeader spaces the words
        // Escapes count on the line but not in the word.
        {u"abc\\\"efghi", true, u"abc\\\"efghi"},
        {u"abcde\\\"fghij", true, u" =?ISO-2022-JP?B?YWJjZGUiZmdoaWo=?= "},
        {u"ab\u0080\u00E9\U0001F600", false, u"ab\u0080\u00E9\U0001F600"},
        {u"abcdefgh\u0080\u00E9\U0001F600", false, u" =?ISO-2022-JP?B?YWJjZGVmZ2guPz8=?= "},
        {u"", false, u""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(EncodeLongRuns(r.in, 10, r.quoted), r.out)
            << std::string(r.in.begin(), r.in.end());
}

TEST(EncEncodeLongRuns, LongRunFoldsIntoWordsThatReadBack) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    std::u16string run;
    // Cycles through "!" to "~", the printable ASCII characters without the space, so the 3000
    // characters form one run, well over the limit of 990. It contains "=" and "?", which also
    // frame an encoded word.
    for (int i = 0; i < 3000; ++i) run.push_back(static_cast<char16_t>(u'!' + i % 94));
    const std::u16string out = hikyaku::EncodeLongRuns(run, 990, false);
    auto folded = lines(FoldHeader(EncodeHeader(u"Subject:" + out + u"\r\n")));
    ASSERT_GT(folded.size(), 1u);
    EXPECT_EQ(folded[0], u"Subject:");
    std::u16string back;
    for (std::size_t i = 1; i < folded.size(); ++i) {
        EXPECT_LE(folded[i].size(), 76u);
        std::u16string word = folded[i].substr(1);
        // The last line can still end with the space that EncodeLongRuns sets after a run at the
        // end of its text.
        if (word.back() == u' ') word.pop_back();
        back += readWord(word);
    }
    // Joined without separators, the words must give the run exactly, so no character may be lost
    // or doubled where one word ends and the next begins.
    EXPECT_EQ(back, run);
}

}  // namespace
