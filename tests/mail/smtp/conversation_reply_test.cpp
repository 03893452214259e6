// When a reply is whole, its code, and how the message text becomes wire lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/smtp/smtp_reply.h"

using namespace hikyaku;

TEST(jobConversationReply, WholeWhenTheLastLineIsFinal) {
    const struct {
        const char* bytes;
        bool whole;
    } cases[] = {
        {"220 ready\r\n", true},
        {"220\r\n", true},  // three digits and nothing
        {"250-first\r\n250 last\r\n", true},
        {"250-first\r\n250-second\r\n250 last\r\n", true},
        {"220-first line\r\n", false},  // more lines follow
        {"250-first\r\n250-second\r\n", false},
        {"220 rea", false},  // in the middle of a line
        {"220 ready\r", false},
        {"", false},
        {"hello\r\n", true},    // not a reply line: judged (and refused) at once
        {"220 ready\n", true},  // a bare LF ends a line too
        {"22-x\r\n", true},     // only three digits make a continuation
        {"2a0-x\r\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplyComplete(c.bytes), c.whole) << c.bytes;
}

TEST(jobConversationReply, CodeIsTheFirstThreeCharacters) {
    EXPECT_EQ(ReplyCode(u"250 ok\r\n"), u"250");
    EXPECT_EQ(ReplyCode(u"25"), u"25");
    EXPECT_EQ(ReplyCode(u""), u"");
}

TEST(jobConversationReply, CutsLinesAtCrLfOnly) {
    const std::u16string text = u"one\r\n\r\n.two\r\nthree";
    std::vector<std::u16string> lines;
    std::size_t offset = 0;
    while (offset < text.size()) lines.emplace_back(NextMessageLine(text, offset));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"", u".two", u"three"}));

    // A final CR LF gives no extra empty line.
    const std::u16string ended = u"a\r\nb\r\n";
    offset = 0;
    lines.clear();
    while (offset < ended.size()) lines.emplace_back(NextMessageLine(ended, offset));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(jobConversationReply, WireLinesAreStuffedCodePageBytes) {
    const struct {
        const char16_t* line;
        const char* wire;
    } cases[] = {
        {u".", "..\r\n"},     {u".hidden", "..hidden\r\n"},
        {u"..x", "...x\r\n"}, {u"a.b", "a.b\r\n"},
        {u"", "\r\n"},        {u"日本", "\x93\xfa\x96\x7b\r\n"},  // Shift-JIS bytes
    };
    for (const auto& c : cases) {
        std::string out;
        AppendWireLine(out, c.line);
        EXPECT_EQ(out, c.wire);
    }
    EXPECT_EQ(StuffedLine(u".end"), u"..end");
    EXPECT_EQ(StuffedLine(u"end."), u"end.");
}

TEST(jobConversationReply, TrimsSpacesOnly) {
    EXPECT_EQ(TrimSpaces(u"  a@example.com "), u"a@example.com");
    EXPECT_EQ(TrimSpaces(u"   "), u"");
    EXPECT_EQ(TrimSpaces(u"\ta\t"), u"\ta\t");
}
