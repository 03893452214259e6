// SPDX-License-Identifier: MIT
// The host-name rule the Schannel session applies to a certificate's DNS names.

#include <gtest/gtest.h>

#include "mail/net/host_name_match.h"

using hikyaku::tls::HostNameMatches;

TEST(NetHostName, AlternativeNameRules) {
    struct Case {
        const char* pattern;
        const char* host;
        bool matches;
    };
    const Case cases[] = {
        {"localhost", "localhost", true},
        {"Mail.Example.JP", "mail.example.jp", true},   // letters without regard to case
        {"mail.example.jp.", "mail.example.jp", true},  // one trailing dot
        {"mail.example.jp", "mail.example.jp.", true},
        {"mail.example.jp", "smtp.example.jp", false},
        {"mail.example.jp", "mail.example.jp.evil", false},
        {"*.example.jp", "mail.example.jp", true},
        {"*.example.jp", "a.b.example.jp", false},  // one label only
        {"*.example.jp", "example.jp", false},
        {"*.example.jp", ".example.jp", false},
        {"*.jp", "example.jp", false},                // never a top-level name alone
        {"m*.example.jp", "mail.example.jp", false},  // only a whole left-most label
        {"mail.*.jp", "mail.example.jp", false},
        {"*.*.jp", "a.example.jp", false},
        {"", "", false},
        {"localhost", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostNameMatches(c.pattern, c.host), c.matches) << c.pattern << " / " << c.host;
    }
    // A NUL makes no two names alike.
    EXPECT_FALSE(HostNameMatches(std::string_view("localhost\0.evil", 15), "localhost"));
}
