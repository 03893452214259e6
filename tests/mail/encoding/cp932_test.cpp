// SPDX-License-Identifier: MIT
#include "base/text/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/text/cp932_table.h"
#include "enc_platform.h"

namespace {

using hikyaku::cp932::decode;
using hikyaku::cp932::encode;
using hikyaku::cp932::encodeChar;

// The five single bytes that the C library's converter lacks, added on purpose.
bool isAddedByHand(char16_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

using enc_test::Iconv;

std::string formBytes(char16_t c) {
    auto f = encodeChar(c);
    return std::string(reinterpret_cast<const char*>(f.bytes), f.length);
}

TEST(EncCp932, EveryCodeUnitEncodesLikeTheCLibrary) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    Iconv enc("CP932", "UTF-16LE");
    ASSERT_TRUE(enc.ok());
    int mismatches = 0;
    for (unsigned c = 0; c < 0x10000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || isAddedByHand(static_cast<char16_t>(c))) continue;
        auto expected = enc.run({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
        std::string got = formBytes(static_cast<char16_t>(c));
        std::string want = expected ? *expected : std::string("?");
        if (got != want && ++mismatches < 10) ADD_FAILURE() << "U+" << std::hex << c;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(EncCp932, EveryCodeDecodesLikeTheCLibrary) {
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    Iconv dec("UTF-16LE", "CP932");
    ASSERT_TRUE(dec.ok());
    int mismatches = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            auto expected = dec.run(code);
            std::u16string want = u"?";
            if (expected && expected->size() == 2)
                want = std::u16string(
                    1, static_cast<char16_t>(static_cast<unsigned char>((*expected)[0]) |
                                             static_cast<unsigned char>((*expected)[1]) << 8));
            if (decode(code) != want && ++mismatches < 10)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(EncCp932, SingleBytesTheCLibraryLacks) {
    const struct {
        char16_t c;
        unsigned char byte;
    } rows[] = {{0x0080, 0x80}, {0xF8F0, 0xA0}, {0xF8F1, 0xFD}, {0xF8F2, 0xFE}, {0xF8F3, 0xFF}};
    for (auto r : rows) {
        EXPECT_EQ(formBytes(r.c), std::string(1, static_cast<char>(r.byte)));
        EXPECT_EQ(decode(std::string(1, static_cast<char>(r.byte))), std::u16string(1, r.c));
    }
}

TEST(EncCp932, LinuxInputFormsEncodeLikeTheWindowsForms) {
    const struct {
        char16_t linuxForm, windowsForm;
        const char* bytes;
    } rows[] = {
        {0x301C, 0xFF5E, "\x81\x60"}, {0x2016, 0x2225, "\x81\x61"}, {0x2212, 0xFF0D, "\x81\x7C"},
        {0x00A2, 0xFFE0, "\x81\x91"}, {0x00A3, 0xFFE1, "\x81\x92"}, {0x00AC, 0xFFE2, "\x81\xCA"},
        {0x2014, 0x2015, "\x81\x5C"},
    };
    for (auto r : rows) {
        EXPECT_EQ(formBytes(r.linuxForm), r.bytes) << std::hex << int(r.linuxForm);
        EXPECT_EQ(formBytes(r.windowsForm), r.bytes);
        EXPECT_EQ(decode(r.bytes), std::u16string(1, r.windowsForm));
    }
}

TEST(EncCp932, EncodeTable) {
    const struct {
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"あ亜", "\x82\xA0\x88\x9F"},
        {u"\u3000", "\x81\x40"},
        {u"ｶﾞ", "\xB6\xDE"},
        {u"¥‾", "\x5C\x7E"},            // as Windows' own conversion writes them
        {u"髙﨑", "\xFB\xFC\xFA\xB1"},  // IBM extension rows, as Windows chooses
        {u"①Ⅰ", "\x87\x40\x87\x54"},    // NEC row 13
        {u"é中", "?\x92\x86"},          // no form: "?"
        {u"a\U0001F600b", "a?b"},       // a surrogate pair is one character
        {u"\xD800x\xDC00", "?x?"},      // lone halves
        {u"\xD83D", "?"},               // a high half at the very end
        {std::u16string(1, u'\0') + u"z", std::string(1, '\0') + "z"},
    };
    for (const auto& r : rows) EXPECT_EQ(encode(r.text), r.bytes);
}

// Long texts are converted in blocks (ASCII blocks copied at once) and in chunks of
// 4,096 code units: a character of another kind or a surrogate pair at any place
// around those edges must come out as it does on its own.
TEST(EncCp932, LongTextsEncodeLikeTheirCharactersOneByOne) {
    auto oneByOne = [](const std::u16string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool pair = (text[i] & 0xFC00) == 0xD800 && i + 1 < text.size() &&
                              (text[i + 1] & 0xFC00) == 0xDC00;
            out += pair ? "?" : formBytes(text[i]);
            if (pair) ++i;
        }
        return out;
    };
    std::u16string ascii;
    for (int i = 0; i < 9000; ++i) ascii += static_cast<char16_t>(i % 128);
    const std::u16string intruders[] = {u"亜", u"\u0080", u"ｶ", u"\U0001F600", u"\xDC00", u"é"};
    for (std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 4079u, 4095u, 4096u, 4097u, 8191u, 8999u}) {
        for (const auto& intruder : intruders) {
            std::u16string text = ascii;
            text.replace(at, intruder.size(), intruder);
            EXPECT_EQ(encode(text), oneByOne(text)) << at;
            const std::u16string shorter = text.substr(0, at + intruder.size());
            EXPECT_EQ(encode(shorter), oneByOne(shorter)) << at;
        }
    }
    EXPECT_EQ(encode(ascii), std::string(ascii.begin(), ascii.end()));
}

TEST(EncCp932, DecodeTable) {
    const struct {
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"", u""},
        {"a\x82\xA0z", u"aあz"},
        {"\x82", u"?"},                 // lead byte at the end
        {"\x82\x20", u"? "},            // lead byte before a byte that cannot trail
        {"\x85\x40", u"?"},             // a code the table lacks
        {"\xED\x40\xFA\x5C", u"纊纊"},  // both duplicates decode to one character
        {"\xB6\xDE", u"ｶﾞ"},
        {"\xF0\x40", u"\uE000"},  // user-defined area
    };
    for (const auto& r : rows) EXPECT_EQ(decode(r.bytes), r.text);
}

TEST(EncCp932, RoundTripOfEveryEncodableCodeUnit) {
    using namespace hikyaku::cp932::table;
    for (std::size_t i = 0; i < kEncodeCount; ++i) {
        char16_t c = kEncode[i][0];
        std::u16string back = decode(formBytes(c));
        ASSERT_EQ(back.size(), 1u);
        // Characters written with another character's code come back as that one.
        EXPECT_EQ(encode(back), formBytes(c));
    }
}

TEST(EncCp932, NecSelectedCodeOfIbmExtensions) {
    using hikyaku::cp932::necSelectedCode;
    EXPECT_EQ(necSelectedCode(0xFBFC), 0xEEE0);  // 髙
    EXPECT_EQ(necSelectedCode(0xFAB1), 0xED95);  // 﨑
    EXPECT_EQ(necSelectedCode(0xFA40), 0xEEEF);  // ⅰ
    EXPECT_EQ(necSelectedCode(0x889F), 0x889F);  // not an extension code
    EXPECT_EQ(necSelectedCode(0xFA4A), 0xFA4A);  // Ⅰ has no NEC-selected code
    for (std::size_t i = 0; i < hikyaku::cp932::table::kIbmToNecCount; ++i) {
        std::uint16_t ibm = hikyaku::cp932::table::kIbmToNec[i][0];
        std::uint16_t nec = necSelectedCode(ibm);
        std::string a{static_cast<char>(ibm >> 8), static_cast<char>(ibm)};
        std::string b{static_cast<char>(nec >> 8), static_cast<char>(nec)};
        EXPECT_TRUE((nec >> 8) == 0xED || (nec >> 8) == 0xEE);
        EXPECT_EQ(decode(a), decode(b));
    }
}

}  // namespace
