// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "mail/encoding/japanese_mail_text.h"

namespace {

using hikyaku::CheckJapanese;
using hikyaku::ToFullWidthKana;

TEST(EncToFullWidthKana, Table) {
    const struct {
        std::u16string in, out;
    } rows[] = {
        {u"", u""},
        {u"abc 123\r\n", u"abc 123\r\n"},
        {u"ｶﾞｲﾄﾞ", u"ガイド"},
        {u"ﾊﾟﾝ", u"パン"},
        {u"ｱﾞ", u"ア゛"},
        {u"abｶ", u"abカ"},  // a lone kana at the very end
        {u"ｶ", u"カ"},
        {u"ﾃｽﾄｶﾞ", u"テストガ"},  // a pair at the very end is merged
        {u"かﾞ", u"か゛"},        // not a half-width kana: the mark is widened alone
        {u"漢ﾟ", u"漢゜"},
        {u"ﾞ", u"゛"},
        {u"ﾞﾟ", u"゛゜"},
        {u"ｳﾞｳﾟ", u"ヴウ゜"},
        {u"ﾝﾞｰﾞ", u"ン゛ー゛"},
        {u"ﾊﾞﾊﾟﾎﾞﾎﾟ", u"バパボポ"},
        {u"ｶﾟｻﾟﾀﾟ", u"カ゜サ゜タ゜"},
        {u"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ",
         u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ"},
        {u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ",
         u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
         u"ハヒフヘホマミムメモヤユヨラリルレロワン"},
        {u"a\U0001F600ｶ", u"a\U0001F600カ"},
    };
    for (const auto& r : rows) EXPECT_EQ(ToFullWidthKana(r.in), r.out);
}

TEST(EncCheckJapanese, Table) {
    const struct {
        std::u16string in;
        bool japanese;
        std::u16string after;
    } rows[] = {
        {u"", false, u""},
        {u"Subject:hello\r\n", false, u"Subject:hello\r\n"},
        {u"亜", true, u"亜"},
        {u"ｶﾞ", true, u"カ゛"},  // one by one, never merged
        {u"aｱb", true, u"aアb"},
        {u"a\u0080b", false, u"a.b"},  // the only non-ASCII is a stray high byte
        {u"\uF8F0\uF8F1\uF8F2\uF8F3", false, u"...."},
        {u"\u0080あ", true, u".あ"},
        {u"é¥", false, u"é¥"},  // no form, and a one-byte ASCII form: left alone
        {u"\U0001F600", false, u"\U0001F600"},
    };
    for (auto r : rows) {
        std::u16string text = r.in;
        EXPECT_EQ(CheckJapanese(text), r.japanese);
        EXPECT_EQ(text, r.after);
        EXPECT_EQ(text.size(), r.in.size());
    }
}

}  // namespace
