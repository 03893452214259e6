// SPDX-License-Identifier: MIT
// When a reply is whole, its code, and how the message text becomes wire lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/smtp/recipient_list.h"
#include "mail/smtp/smtp_conversation.h"
#include "mail/smtp/smtp_reply.h"
#include "mail/smtp/wire_lines.h"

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

TEST(jobConversationReply, CodeIsThatOfTheFinalLine) {
    EXPECT_EQ(ReplyCode(u"250 ok\r\n"), u"250");
    EXPECT_EQ(ReplyCode(u"250-ok\r\n250-SIZE\r\n550 rejected\r\n"), u"550");
    EXPECT_EQ(ReplyCode(u"220-a\n220 b\n"), u"220");
    EXPECT_EQ(ReplyCode(u"25"), u"25");
    EXPECT_EQ(ReplyCode(u""), u"");
}

TEST(jobConversationReply, CollectorJudgesTheWholeReplyOnce) {
    // Each case: the pieces as they arrive; after each, whether the reply is whole; the
    // code at the end.
    const struct {
        std::vector<std::string> pieces;
        std::vector<bool> whole;
        const char* code;
    } cases[] = {
        {{"220 ready\r\n"}, {true}, "220"},
        {{"220-a\r\n", "220 b\r\n"}, {false, true}, "220"},
        {{"250-ok\r\n250 ", "x\r\n"}, {false, true}, "250"},
        {{"250-ok\r\n550 rejected\r\n"}, {true}, "550"},
        {{"2", "5", "0", " ", "o", "k", "\r", "\n"},
         {false, false, false, false, false, false, false, true},
         "250"},
        {{"hello\r\n"}, {true}, "hel"},
        {{"250\r\n"}, {true}, "250"},
    };
    for (const auto& c : cases) {
        ReplyCollector reply;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            reply.add(c.pieces[i]);
            EXPECT_EQ(reply.complete(), c.whole[i]) << c.pieces[0] << " piece " << i;
        }
        EXPECT_EQ(reply.code(), c.code) << c.pieces[0];
    }
}

TEST(jobConversationReply, CollectorReadsAnOverlongReplyToItsEnd) {
    ReplyCollector reply(16);
    const std::string line = "250-" + std::string(100, 'x') + "\r\n";
    for (int i = 0; i < 1000; ++i) {
        reply.add(line);
        ASSERT_FALSE(reply.complete());
    }
    reply.add("554 no\r\n");
    EXPECT_TRUE(reply.complete());
    EXPECT_EQ(reply.code(), "554");
    EXPECT_EQ(reply.text(), line.substr(0, 16));
    reply.clear();
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(reply.complete());
}

TEST(jobConversationReply, RecipientsAreWalkedFromTheFront) {
    const struct {
        const char16_t* list;
        std::vector<std::u16string> addresses;
    } cases[] = {
        {u"a@x", {u"a@x"}},
        {u"a@x; b@x", {u"a@x", u"b@x"}},
        {u"a@x;", {u"a@x", u""}},  // a trailing ";" leaves an empty last recipient
        {u"", {u""}},
        {u" a@x ;; b@x", {u"a@x", u"", u"b@x"}},
    };
    for (const auto& c : cases) {
        const std::u16string_view list = c.list;
        std::size_t offset = 0;
        std::vector<std::u16string> got;
        bool last = false;
        while (!last) got.emplace_back(NextRecipient(list, offset, last));
        EXPECT_EQ(got, c.addresses);
        EXPECT_EQ(offset, list.size());
    }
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

// What an EHLO reply offers: keywords from the lines after the first, in any case; the
// first line (the server's name) never counts, whatever it says.
TEST(SmtpEhloOffer, KeywordsOfTheLinesAfterTheFirst) {
    struct Case {
        const char* reply;
        bool startTls, plain, login;
    };
    const Case cases[] = {
        {"250-mx.example STARTTLS\r\n250 SIZE 1000\r\n", false, false, false},
        {"250-mx\r\n250-starttls\r\n250 AUTH plain LOGIN\r\n", true, true, true},
        {"250-mx\r\n250-AUTH LOGIN\r\n250 HELP\r\n", false, false, true},
        {"250-mx\r\n250-AUTH=PLAIN\r\n250 8BITMIME\r\n", false, true, false},
        {"250-mx\r\n250-AUTH CRAM-MD5 XPLAIN\r\n250 STARTTLSX\r\n", false, false, false},
        {"250 mx\r\n", false, false, false},
    };
    for (const Case& c : cases) {
        const hikyaku::EhloOffer offer = hikyaku::ReadEhloOffer(c.reply);
        EXPECT_EQ(offer.startTls, c.startTls) << c.reply;
        EXPECT_EQ(offer.authPlain, c.plain) << c.reply;
        EXPECT_EQ(offer.authLogin, c.login) << c.reply;
    }
}
