// SPDX-License-Identifier: MIT
// The password's memory: pages of its own that a core dump leaves out (Linux: "dd" among
// the mapping's flags in /proc/self/smaps), wiped and given back when the text goes.

#include "mail/smtp/secret_text.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "mail/smtp/send_request.h"

using hikyaku::SecretText;

namespace {

// The VmFlags of the mapping that holds `address`, or "" when no mapping does.
std::string mappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
            inside = where >= start && where < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

bool leftOutOfDumps(const SecretText& text) {
    return mappingFlags(text.view().data()).find(" dd") != std::string::npos;
}

bool mapped(const void* address) { return !mappingFlags(address).empty(); }

}  // namespace

TEST(SmtpSecretText, HeldInPagesThatDumpsLeaveOut) {
    // Short and long: a short text would otherwise sit inside the object itself.
    for (const std::u16string& given : {std::u16string(u"pw"), std::u16string(5000, u'秘')}) {
        SecretText secret(given);
        EXPECT_EQ(secret.view(), given);
        EXPECT_TRUE(leftOutOfDumps(secret)) << mappingFlags(secret.view().data());
        const SecretText copy = secret;  // a copy is a secret too
        EXPECT_EQ(copy.view(), given);
        EXPECT_NE(copy.view().data(), secret.view().data());
        EXPECT_TRUE(leftOutOfDumps(copy));
    }
    // The request that carries it through the job holds it the same way.
    hikyaku::SendRequest request;
    request.Options.Password = u"秘密-pass";
    const hikyaku::SendRequest copied = request;
    EXPECT_TRUE(leftOutOfDumps(request.Options.Password));
    EXPECT_TRUE(leftOutOfDumps(copied.Options.Password));
}

TEST(SmtpSecretText, WipedAndGivenBack) {
    SecretText secret(u"one password");
    const void* pages = secret.view().data();
    secret = u"another";  // new pages; the old ones go
    EXPECT_EQ(secret.view(), u"another");
    EXPECT_FALSE(mapped(pages));
    secret = SecretText(secret.view());  // from its own text
    EXPECT_EQ(secret.view(), u"another");
    pages = secret.view().data();
    secret.wipe();
    EXPECT_TRUE(secret.empty());
    EXPECT_FALSE(mapped(pages));
    secret = u"";
    EXPECT_TRUE(secret.empty());
    SecretText moved(SecretText(u"moved"));
    EXPECT_EQ(moved.view(), u"moved");
}

// Holding a secret does not change the process's own setting for core dumps: that is the
// host's (the hikyaku program turns dumps off itself).
TEST(SmtpSecretText, TheProcessStaysAsDumpableAsItWas) {
    const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    {
        SecretText secret(u"pw");
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), before);
    }
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), before);
}
