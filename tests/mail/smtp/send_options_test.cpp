// SPDX-License-Identifier: MIT
// The options beside the twelve texts: which ask for more than the plain conversation,
// and which are refused before any connection.

#include "mail/smtp/send_options.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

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
        {{u"none", u"", u"", u"", u""}, false, false},
        {{u"starttls", u"", u"", u"", u""}, true, false},
        {{u"tls", u"taro", u"pw", u"", u""}, true, false},
        {{u"TLS", u"", u"", u"", u""}, false, true},  // exactly the lower-case words
        {{u"ssl", u"", u"", u"", u""}, false, true},
        {{u" tls", u"", u"", u"", u""}, false, true},
        {{u"none", u"taro", u"pw", u"", u""}, true, true},  // a login in plain text
        {{u"", u"", u"pw", u"", u""}, true, true},
        {{u"starttls", std::u16string(u"ta\0ro", 5), u"pw", u"", u""}, true, true},
        {{u"tls", u"", u"", missing, u""}, true, true},
        // The form of the message: the UTF-8 one asks for EHLO; names without regard to case.
        {{u"", u"", u"", u"", u"iso-2022-jp"}, false, false},
        {{u"", u"", u"", u"", u"utf-8"}, true, false},
        {{u"", u"", u"", u"", u"UTF-8"}, true, false},
        {{u"starttls", u"", u"", u"", u"utf-8"}, true, false},
        {{u"", u"", u"", u"", u"utf8"}, false, true},
        {{u"", u"", u"", u"", u"shift_jis"}, false, true},
    };
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.options.Security.begin(), c.options.Security.end()) + "/" +
            std::string(c.options.Charset.begin(), c.options.Charset.end());
        EXPECT_EQ(c.options.extended(), c.extended) << label;
        EXPECT_EQ(!hikyaku::CheckOptions(c.options).empty(), c.refused) << label;
    }
}

// A CA file is read before any connection: one that holds no certificate, or anything
// that is not one, is refused with the reason.
TEST(SmtpSendOptions, ACaFileOfNoUseIsRefusedWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdU16String();
    };
    struct Case {
        const char* what;
        std::u16string path;
        const char16_t* reason;  // nullptr: accepted
    };
    std::vector<Case> cases = {
        {"empty", file("empty.pem", {}), u"PEM の証明書を含みません"},
        {"text", file("text.pem", "hello\n"), u"PEM の証明書を含みません"},
        {"not a certificate inside",
         file("garbage.pem",
              "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n"),
         u"読めないところがあります"},
    };
    // The system's bundle is a good file (ca-certificates, which the tests install).
    if (QFile::exists(QStringLiteral("/etc/ssl/certs/ca-certificates.crt")))
        cases.push_back({"the system's bundle", u"/etc/ssl/certs/ca-certificates.crt", nullptr});
    for (const Case& c : cases) {
        const std::u16string problem = hikyaku::CheckOptions({u"starttls", u"", u"", c.path, u""});
        if (!c.reason) {
            EXPECT_TRUE(problem.empty()) << c.what;
            continue;
        }
        EXPECT_NE(problem.find(u"使える証明書がありません"), std::u16string::npos) << c.what;
        EXPECT_NE(problem.find(c.reason), std::u16string::npos) << c.what;
        EXPECT_NE(problem.find(c.path), std::u16string::npos) << c.what;
    }
}

TEST(SmtpSendOptions, AWipedTextIsEmptyAndHoldsNoRoom) {
    std::u16string secret = u"a long password that needs a buffer of its own";
    hikyaku::WipeText(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_LE(secret.capacity(), std::u16string().capacity());
}
