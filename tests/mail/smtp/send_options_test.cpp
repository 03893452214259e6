// The options beside the twelve texts: which ask for more than the plain conversation,
// and which are refused before any connection.

#include "mail/smtp/send_options.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

using hikyaku::SendOptions;

TEST(SmtpSendOptions, SecurityValuesAndTheirChecks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::u16string missing = (dir.path() + QStringLiteral("/none.pem")).toStdU16String();
    struct Case {
        SendOptions options;
        bool extended;
        bool refused;
    };
    const Case cases[] = {
        {{}, false, false},
        {{u"none", u"", u"", u""}, false, false},
        {{u"starttls", u"", u"", u""}, true, false},
        {{u"tls", u"taro", u"pw", u""}, true, false},
        {{u"TLS", u"", u"", u""}, false, true},  // exactly the lower-case words
        {{u"ssl", u"", u"", u""}, false, true},
        {{u" tls", u"", u"", u""}, false, true},
        {{u"none", u"taro", u"pw", u""}, true, true},  // a login in plain text
        {{u"", u"", u"pw", u""}, true, true},
        {{u"starttls", std::u16string(u"ta\0ro", 5), u"pw", u""}, true, true},
        {{u"tls", u"", u"", missing}, true, true},
    };
    for (const Case& c : cases) {
        const std::string label(c.options.Security.begin(), c.options.Security.end());
        EXPECT_EQ(c.options.extended(), c.extended) << label;
        EXPECT_EQ(!hikyaku::CheckOptions(c.options).empty(), c.refused) << label;
    }
}

TEST(SmtpSendOptions, AWipedTextIsEmptyAndHoldsNoRoom) {
    std::u16string secret = u"a long password that needs a buffer of its own";
    hikyaku::WipeText(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_LE(secret.capacity(), std::u16string().capacity());
}
