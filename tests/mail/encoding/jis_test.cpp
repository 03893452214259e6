// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "base/text/cp932.h"
#include "enc_platform.h"
#include "mail/encoding/japanese_mail_text.h"

namespace {

using hikyaku::ConvertToJis;
using hikyaku::SjisToJis;

// A byte stream written as text, one character per byte, as ConvertToJis gives it.
std::u16string stream(std::string_view bytes) {
    std::u16string out;
    for (char b : bytes) out.push_back(static_cast<unsigned char>(b));
    return out;
}

TEST(EncSjisToJis, Table) {
    const struct {
        std::uint8_t lead, trail, jisLead, jisTrail;
    } rows[] = {
        {0x82, 0xA0, 0x24, 0x22},                            // あ
        {0x88, 0x9F, 0x30, 0x21},                            // 亜
        {0x81, 0x40, 0x21, 0x21},                            // ideographic space
        {0x83, 0x65, 0x25, 0x46},                            // テ
        {0x9F, 0xFC, 0x5E, 0x7E},                            // last code before the gap
        {0xE0, 0x40, 0x5F, 0x21}, {0xEA, 0xA4, 0x74, 0x26},  // 熙, the last JIS X 0208 kanji
        {0xED, 0x40, 0x79, 0x21},  // NEC-selected rows take the same arithmetic
        {0xEE, 0xFC, 0x7C, 0x7E}, {0xEF, 0xFC, 0x7E, 0x7E},
        {0xF0, 0x40, 0x00, 0x00},  // user-defined area
        {0xFA, 0x40, 0x00, 0x00},  // IBM extension
        {0xFC, 0x4B, 0x00, 0x00}, {0x80, 0x40, 0x00, 0x00},
        {0x81, 0x3F, 0x00, 0x00},  // trail bytes out of range
        {0x81, 0x7F, 0x00, 0x00}, {0x81, 0xFD, 0x00, 0x00},
    };
    for (auto r : rows) {
        std::uint8_t lead = r.lead, trail = r.trail;
        SjisToJis(lead, trail);
        EXPECT_EQ(lead, r.jisLead) << std::hex << int(r.lead) << " " << int(r.trail);
        EXPECT_EQ(trail, r.jisTrail) << std::hex << int(r.lead) << " " << int(r.trail);
    }
}

// Every JIS X 0208 character that the C library writes in ISO-2022-JP gets the same
// two bytes from its code page form.
TEST(EncSjisToJis, AgreesWithTheCLibraryOnEveryJisX0208Character) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    enc_test::Iconv toJis("ISO-2022-JP", "UTF-16LE");
    ASSERT_TRUE(toJis.ok());
    int compared = 0, mismatches = 0;
    for (unsigned c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        auto form = hikyaku::cp932::encodeChar(static_cast<char16_t>(c));
        if (form.length != 2) continue;
        auto jis = toJis.run(enc_test::utf16le(std::u16string(1, static_cast<char16_t>(c))));
        if (!jis || jis->size() != 8 || jis->substr(0, 3) != "\x1B$B") continue;
        std::uint8_t lead = form.bytes[0], trail = form.bytes[1];
        SjisToJis(lead, trail);
        ++compared;
        if ((lead != static_cast<unsigned char>((*jis)[3]) ||
             trail != static_cast<unsigned char>((*jis)[4])) &&
            ++mismatches < 10)
            ADD_FAILURE() << "U+" << std::hex << c;
    }
    EXPECT_GT(compared, 6800);
    EXPECT_EQ(mismatches, 0);
}

TEST(EncConvertToJis, Table) {
    const struct {
        std::u16string in;
        std::string out;
    } rows[] = {
        {u"abc", "abc"},  // no escape sequence at all
        {u"Line 1\r\nLine 2\r\n", "Line 1\r\nLine 2\r\n"},
        {u"aあb", "a\x1B$B$\"\x1B(Bb"},
        {u"亜", "\x1B$B0!\x1B(B"},  // ends in kanji: closed at the end
        {u"\u3000", "\x1B$B!!\x1B(B"},
        {u"テスト", "\x1B$B%F%9%H\x1B(B"},
        {u"あa亜", "\x1B$B$\"\x1B(Ba\x1B$B0!\x1B(B"},  // two runs, two brackets
        {u"あ\r\nい", "\x1B$B$\"\x1B(B\r\n\x1B$B$$\x1B(B"},
        {u"¥‾", "\\~"},
        {u"é", "?"},  // no code page form
        {u"①", "\x1B$B-!\x1B(B"},
        // IBM extension codes go by their NEC-selected twin.
        {u"髙", "\x1B$B|b\x1B(B"},
        {u"﨑", "\x1B$Byu\x1B(B"},
        // No JIS form: "?" in ASCII mode, never a NUL pair.
        {u"\uE000", "?"},
        {u"あ\uE000い", "\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B"},
        {u"Ⅰ", "\x1B$B-5\x1B(B"},
        // Stray high single bytes and characters outside the BMP.
        {u"a\u0080\uF8F0b", "a??b"},
        {u"あ\U0001F600い", "\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B"},
        {u"\xD800", "?"},
        {std::u16string(u"a\0b", 3), "a?b"},
        {u"\x1B$B$\"\x1B(B", "?$B$\"?(B"},  // escape sequences in the text are not passed on
        {u"ｶ", "\x1B$B%+\x1B(B"},           // a half-width kana that was not widened before
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ConvertToJis(r.in), stream(r.out)) << r.out;
        // The byte form appends the same stream to what the string held.
        std::string bytes = "head:";
        hikyaku::AppendJisBytes(r.in, bytes);
        EXPECT_EQ(bytes, "head:" + r.out);
    }
}

// The output, read back by the C library's ISO-2022-JP decoder, is the input again.
TEST(EncConvertToJis, ReadsBackWithTheCLibrary) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    const std::u16string texts[] = {
        u"お世話になっております。山田です。\r\n"
        u"PC情報を送ります。\r\n\r\n"
        u"ＯＳ：Linux 6.1  メモリ：16,384 KB\r\n"
        u"記号「」『』【】・ー〜…　全角スペース\r\n"
        u"第一水準：亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭葦芦鯵梓圧斡扱宛姐虻飴絢綾鮎或粟袷安庵按暗案闇"
        u"鞍杏\r\n"
        u"第二水準：弌丐丕个丱丶丼丿乂乖乘亂亅豫亊舒弍于亞亟亠亢亰亳亶从仍仄仆仂仗仞仭仟价伉佚估\r"
        u"\n"
        u"ギリシャ ΑΒΓ αβγ キリル АБВ абв 罫線─│┌┐\r\n",
        u"end in kanji 漢字",
    };
    enc_test::Iconv fromJis("UTF-16LE", "ISO-2022-JP-2");
    ASSERT_TRUE(fromJis.ok());
    for (const auto& text : texts) {
        std::string bytes = hikyaku::cp932::encode(ConvertToJis(text));
        for (char b : bytes) ASSERT_LT(static_cast<unsigned char>(b), 0x80);
        auto back = fromJis.run(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(enc_test::fromUtf16le(*back), text);
    }
}

// Long lines are broken before the limit at character boundaries, and every piece stands
// on its own: it ends in ASCII mode, so a relay that keeps lines apart keeps the text.
TEST(EncBreakLongLines, Table) {
    using hikyaku::BreakLongLines;
    const struct {
        std::string in, out;
    } rows[] = {
        {"abcdefghij", "abcdefghij"},  // exactly the limit: untouched
        {"abcdefghijk", "abcdefghij\r\nk"},
        {"abcdefghijklmnopqrstu", "abcdefghij\r\nklmnopqrst\r\nu"},
        {"abcdefghijk\r\nshort\r\n", "abcdefghij\r\nk\r\nshort\r\n"},
        // A kanji run is closed before the break and reopened after it.
        {"\x1B$B$\"$$$&$($*\x1B(B", "\x1B$B$\"$$\x1B(B\r\n\x1B$B$&$(\x1B(B\r\n\x1B$B$*\x1B(B"},
        // A run is not opened where its first character and its end do not fit.
        {"abc\x1B$B$\"\x1B(Bxyz", "abc\r\n\x1B$B$\"\x1B(Bxy\r\nz"},
        {"ab\x1B$B$\"\x1B(Bxyz", "ab\x1B$B$\"\x1B(B\r\nxyz"},
        {"", ""},
        {"\r\n", "\r\n"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(BreakLongLines(stream(r.in), 10), stream(r.out)) << r.in;
        std::string bytes = "head:";
        hikyaku::AppendBrokenLines(r.in, bytes, 10);
        EXPECT_EQ(bytes, "head:" + r.out) << r.in;
    }
}

TEST(EncBreakLongLines, NoLineOver998AndTheTextReadsBack) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    std::u16string kana, mixed, exact(998, u'x');
    for (int i = 0; i < 3000; ++i) kana += u'あ';
    for (int i = 0; i < 700; ++i) mixed += u"漢a字";
    enc_test::Iconv fromJis("UTF-16LE", "ISO-2022-JP-2");
    for (const auto& text : {kana, mixed, exact, kana + u"\r\n" + exact + u"\r\n" + mixed}) {
        const std::u16string broken = hikyaku::BreakLongLines(ConvertToJis(text));
        std::u16string joined;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = broken.find(u"\r\n", start);
            std::u16string_view line = std::u16string_view(broken).substr(
                start, end == std::u16string::npos ? end : end - start);
            EXPECT_LE(line.size(), 998u);
            auto back = fromJis.run(hikyaku::cp932::encode(line));
            ASSERT_TRUE(back.has_value());
            joined += enc_test::fromUtf16le(*back);
            if (end == std::u16string::npos) break;
            start = end + 2;
        }
        std::u16string plain;  // the original without its own line breaks
        for (char16_t c : text)
            if (c != u'\r' && c != u'\n') plain += c;
        EXPECT_EQ(joined, plain);
    }
    // Lines up to the limit are untouched.
    EXPECT_EQ(hikyaku::BreakLongLines(ConvertToJis(exact)), exact);
}

}  // namespace
