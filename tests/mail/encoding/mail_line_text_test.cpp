// SPDX-License-Identifier: MIT
// Lines of a mail as they went out, read back for the status line.

#include "mail/encoding/mail_line_text.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/encoding/japanese_mail_text.h"

using hikyaku::ReadableMailLine;

namespace {

// One character a byte, as the encoders give them.
std::string bytesOf(const std::u16string& wire) { return std::string(wire.begin(), wire.end()); }

std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

TEST(EncReadableMailLine, BodyLinesReadAsTheTextThatWasWritten) {
    for (const std::u16string& text :
         {std::u16string(u"本文です"), std::u16string(u"PC情報: メモリ 8 GB、空き 3 GB"),
          std::u16string(u"①髙橋さん　ありがとう"), std::u16string(u"ascii only"),
          std::u16string(u"")}) {
        EXPECT_EQ(utf8(ReadableMailLine(bytesOf(hikyaku::ConvertToJis(text)))), utf8(text));
    }
    // A line end stays; the escapes never show.
    EXPECT_EQ(utf8(ReadableMailLine("\x1B$B$\"\x1B(B\r\n")), utf8(u"あ\r\n"));
}

// The encoder sets its words off with a space on either side; a reader sees those spaces
// too, so they are left out of the comparison.
std::string spacesCollapsed(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '"')) continue;
        if (c == '"' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(EncReadableMailLine, HeaderWordsReadAsTheirText) {
    for (const std::u16string& header :
         {std::u16string(u"Subject: 月次報告（テスト）です"),
          std::u16string(u"From: \"山田太郎\" <taro@example.jp>"),
          std::u16string(u"Subject: とても長い件名がいくつもの符号化語に分けられて送られます")}) {
        const std::u16string encoded = hikyaku::EncodeHeader(header);
        ASSERT_NE(encoded.find(u"=?ISO-2022-JP?B?"), std::u16string::npos);
        EXPECT_EQ(spacesCollapsed(utf8(ReadableMailLine(bytesOf(encoded)))),
                  spacesCollapsed(utf8(header)))
            << bytesOf(encoded);
    }
}

TEST(EncReadableMailLine, WhatIsNoWordStaysAsItIs) {
    const struct {
        const char* line;
        const char* text;
    } rows[] = {
        {"=?ISO-2022-JP?B?@@@?=", "=?ISO-2022-JP?B?@@@?="},  // not base64
        {"=?UTF-8?B?5pys?=", "=?UTF-8?B?5pys?="},            // another charset: not ours
        {"=?ISO-2022-JP?B?GyRCJCIbKEI", "=?ISO-2022-JP?B?GyRCJCIbKEI"},  // never closed
        {"a =? b ?= c", "a =? b ?= c"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(utf8(ReadableMailLine(row.line)), row.text) << row.line;
    }
    // Text between words is kept; spaces only between two words are not.
    EXPECT_EQ(utf8(ReadableMailLine("=?ISO-2022-JP?B?GyRCJCIbKEI=?= =?ISO-2022-JP?B?GyRCJCQbKEI=?="
                                    " x")),
              utf8(u"あい x"));
}
