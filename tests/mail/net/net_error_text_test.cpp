// SPDX-License-Identifier: MIT
// The error texts and how platform errors map onto the socket library's codes; the
// start-up checks; reading request texts as numbers.

#include <gtest/gtest.h>
#include <netdb.h>

#include <QString>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "mail/net/bas_wsock.h"
#include "mail/net/text_number.h"

using namespace hikyaku;

namespace {
QString q(const std::u16string& s) { return QString::fromStdU16String(s); }
}  // namespace

// A code without an entry comes back as its decimal number in parentheses. That holds for zero,
// for negative codes and for 10062, which lies between known codes.
TEST(jobNetErrorText, TableAndUnknownCodes) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {10004, "呼び出しが取り消された。"},
        {10035, "このソケットはノンブロッキング型である。"},
        {10054, "リモートホストから切断された。"},
        {10060, "接続処理タイムアウト。"},
        {10061, "接続が拒否された。"},
        {10093, "WSAStartup関数を呼び出していないか、失敗しています。"},
        {11001, "ホストが見つからない。"},
        {11004, "データレコードの型が要求されていない。"},
        {10062, "(10062)"},
        {0, "(0)"},
        {-5, "(-5)"},
        {2, "(2)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q(SocketErrorText(c.code)), QString::fromUtf8(c.text)) << c.code;
    }
}

// The mapping is not one to one: EPIPE and ECONNRESET both become 10054, so a failed write and a
// failed read on a dropped connection report the same code. 0 stays 0.
TEST(jobNetErrorText, ErrnoAndResolverErrorsMapOntoSocketCodes) {
    const struct {
        int errnoValue;
        int code;
    } errnos[] = {{ECONNREFUSED, 10061},
                  {ETIMEDOUT, 10060},
                  {ECONNRESET, 10054},
                  {EPIPE, 10054},
                  {EHOSTUNREACH, 10065},
                  {ENETUNREACH, 10051},
                  {EADDRINUSE, 10048},
                  {EAGAIN, 10035},
                  {EINPROGRESS, 10036},
                  {ENOTSOCK, 10038},
                  {EMFILE, 10024},
                  {EACCES, 10013},
                  {0, 0}};
    for (const auto& c : errnos)
        EXPECT_EQ(SocketErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;

    // getaddrinfo's EAI_ codes are numbered apart from errno, hence a function of their own.
    // EAI_NONAME and EAI_FAIL share 11001, while the temporary EAI_AGAIN stays distinct as 11002.
    EXPECT_EQ(SocketErrorFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(SocketErrorFromResolver(EAI_FAIL), 11001);
    EXPECT_EQ(SocketErrorFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(SocketErrorFromResolver(EAI_MEMORY), 10055);
}

TEST(jobNetStartup, ChecksVersionAndSocketCount) {
    StartupRecord record;
    record.version = 0x0101;
    record.maxSockets = 100;
    EXPECT_TRUE(CheckStartupRecord(record).empty());

    // The low byte is the major version and the high byte the minor: 0x0001 reads as 1.0, 0x0200
    // as 0.2, and the accepted 0x0101 as 1.1.
    record.version = 0x0001;  // 1.0
    EXPECT_EQ(q(CheckStartupRecord(record)),
              "Windows Sockets version 1.0 is not supported by winsock.dll");
    record.version = 0x0200;  // 0.2
    EXPECT_EQ(q(CheckStartupRecord(record)),
              "Windows Sockets version 0.2 is not supported by winsock.dll");

    // The later check replaces the text of the earlier one.
    record.maxSockets = 0;
    EXPECT_EQ(q(CheckStartupRecord(record)),
              "This application requires a minimum of 1 supported sockets.");
}

TEST(jobNetStartup, StartsAndReleasesInPairs) {
    std::u16string text = u"stale";
    // Holds only while no start is open in the process, so every test has to pair its starts with
    // cleanups.
    EXPECT_EQ(WinsockCleanup(text), -1);  // nothing started
    EXPECT_EQ(q(text), QString::fromUtf8("WSAStartup関数を呼び出していないか、失敗しています。"));
    EXPECT_EQ(LastSocketError(), 10093);

    // Without a start no socket can be made.
    EXPECT_EQ(CreateSocket(AddressFamilyInet, SocketTypeStream, text), InvalidSocket);
    EXPECT_EQ(LastSocketError(), 10093);

    StartupRecord record;
    EXPECT_EQ(WinsockStartup(text, &record), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(record.version, 0x0101);
    EXPECT_GE(record.maxSockets, 1);
    // Starts are counted: this second one, made without a record, needs its own cleanup. Two
    // cleanups succeed, and the third finds nothing started and returns -1.
    EXPECT_EQ(WinsockStartup(text), 0);
    EXPECT_EQ(WinsockCleanup(text), 0);
    EXPECT_EQ(WinsockCleanup(text), 0);
    EXPECT_EQ(WinsockCleanup(text), -1);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0. Blanks around the
// number are accepted, but the rest must be a decimal number as a whole, so "1x", "1 2",
// hexadecimal and full-width digits give no value.
TEST(jobNetNumbers, ReadsRequestTexts) {
    const struct {
        const char16_t* text;
        std::optional<std::int64_t> whole;
    } cases[] = {
        {u"25", 25},
        {u" 30 ", 30},
        {u"01", 1},
        {u"1.0", 1},
        {u"+7", 7},
        {u"-1", -1},
        {u"2.5", 2},
        {u"3.5", 4},
        {u"0.5", 0},
        {u"1e1", 10},
        {u"1.", 1},
        {u".5", 0},
        {u"", std::nullopt},
        {u" ", std::nullopt},
        {u"1x", std::nullopt},
        {u"0x1E", std::nullopt},
        {u"e5", std::nullopt},
        {u"1e", std::nullopt},
        {u"--1", std::nullopt},
        {u"１", std::nullopt},
        {u"1 2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWholeNumber(c.text), c.whole) << q(c.text).toStdString();
    }
    EXPECT_EQ(ReadNumber(u"1.0"), 1.0);
    EXPECT_EQ(ReadNumber(u"1.4"), 1.4);
}

// A locale whose decimal separator is "," must not change how request texts read: the
// application object sets the user's locale, and a host may have set one of its own.
TEST(jobNetNumbers, ReadTheSameInALocaleWithADecimalComma) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/jobnet-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string out = std::string(folder) + "/de_DE.UTF-8";
    const std::string make = "localedef -i de_DE -f UTF-8 " + out + " >/dev/null 2>&1";
    // localedef or its source files may be absent. The folder is removed first because GTEST_SKIP
    // returns from the test.
    if (std::system(make.c_str()) != 0) {
        std::system(("rm -rf " + std::string(folder)).c_str());
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    ::setenv("LOCPATH", folder, 1);
    // glibc reads LOCPATH while setlocale loads the locale, so the variable has to be set before
    // this call.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(set, nullptr);
    // Makes sure the comma is really in force; with a dot the cases below would pass without
    // testing anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const struct {
        const char16_t* text;
        std::optional<std::int64_t> whole;
    } cases[] = {{u"3.5", 4}, {u"0.6", 1}, {u"2.5", 2}, {u"1.0", 1}, {u"1,5", std::nullopt}};
    // "3.5" gives 4 only if the dot still separates decimals, and "1,5" stays unreadable although
    // the comma is now the locale's separator.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWholeNumber(c.text), c.whole) << q(c.text).toStdString();
    }
    EXPECT_EQ(ReadNumber(u"1.4"), 1.4);
    // The locale belongs to the whole process and would otherwise stay in force for the tests that
    // run after this one.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::system(("rm -rf " + std::string(folder)).c_str());
}
