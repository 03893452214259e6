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

TEST(jobConversationReply, BatchesEndAfterWholeLines) {
    const std::u16string text = u"one\r\ntwo\r\nthree";
    const struct {
        std::size_t offset, chars, end;
    } cases[] = {
        {0, 1, 5},                  // inside "one": up to its CR LF
        {0, 4, 5},                  // the mark on the CR: that CR LF still ends the batch
        {0, 5, 5},                  // the mark on the LF
        {0, 6, 10},                 // the mark just past a CR LF: the next line is taken whole
        {5, 2, 10},  {5, 100, 15},  // more than is left: the rest, without a final CR LF
        {10, 1, 15}, {15, 1, 15},  {0, 0, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchEnd(text, c.offset, c.chars), c.end) << c.offset << " " << c.chars;
    }
}

TEST(jobConversationReply, WireLinesAreStuffedAndEnded) {
    const struct {
        const char* bytes;
        const char* wire;
    } cases[] = {
        {".\r\n", "..\r\n"},
        {".hidden\r\n..x\r\na.b\r\n", "..hidden\r\n...x\r\na.b\r\n"},
        {"last", "last\r\n"},  // a message without a final CR LF
        {"a\r\n\r\n.", "a\r\n\r\n..\r\n"},
        {"\r\n", "\r\n"},
        {"\x93\xfa\x96\x7b.\r\n", "\x93\xfa\x96\x7b.\r\n"},  // Shift-JIS bytes pass as they are
    };
    for (const auto& c : cases) {
        std::string out = "DATA-SO-FAR";
        AppendWireLines(out, c.bytes);
        EXPECT_EQ(out, std::string("DATA-SO-FAR") + c.wire) << c.bytes;
        // Bytes are ready for the wire exactly when nothing has to change.
        EXPECT_EQ(IsWireReady(c.bytes), std::string(c.bytes) == c.wire) << c.bytes;
    }
}

TEST(jobConversationReply, LastLineForTheStatus) {
    EXPECT_EQ(LastStuffedLine(u"a\r\nb\r\n"), u"b");
    EXPECT_EQ(LastStuffedLine(u"a\r\n.b"), u"..b");
    EXPECT_EQ(LastStuffedLine(u"only"), u"only");
    EXPECT_EQ(LastStuffedLine(u"a\r\n\r\n"), u"");
}

TEST(jobConversationReply, TrimsSpacesOnly) {
    EXPECT_EQ(TrimSpaces(u"  a@example.com "), u"a@example.com");
    EXPECT_EQ(TrimSpaces(u"   "), u"");
    EXPECT_EQ(TrimSpaces(u"\ta\t"), u"\ta\t");
}
