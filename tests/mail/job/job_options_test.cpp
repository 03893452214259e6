// SPDX-License-Identifier: MIT
// The send job with options, against a scripted SMTP server on 127.0.0.1: what goes on the
// wire when a secure connection cannot be had (nothing after EHLO), the EHLO ... QUIT
// conversation, and the status line naming each address of the server's name.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <QCoreApplication>
#include <QString>
#include <string>
#include <vector>

#include "base/text/cp932.h"
#include "base/window/recording_services.h"
#include "mail/job/bas_send_email.h"
#include "mail/job/cls_send_email.h"
#include "mail/job/send_job.h"
#include "mail/net/socket_notices_posix.h"
#include "tests/mail/job/job_fake_window.h"
#include "tests/mail/job/job_scripted_server.h"
#include "tests/support/qt_app_environment.h"

using jobtest::FakeWindow;
using jobtest::ScriptedServer;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);

std::string ehloLine() { return "EHLO " + hikyaku::cp932::encode(hikyaku::LocalComputerName()); }

std::u16string portText(std::uint16_t port) {
    const std::string digits = std::to_string(port);
    return std::u16string(digits.begin(), digits.end());
}

struct Options {
    std::u16string server = u"127.0.0.1";
    std::u16string security = {}, user = {}, password = {}, caFile = {}, charset = {};
};

int send(std::uint16_t port, const Options& o) {
    hikyaku::clsSendEmail mail;
    mail.put_Security(o.security);
    mail.put_UserName(o.user);
    mail.put_Password(o.password);
    mail.put_CAFile(o.caFile);
    mail.put_Charset(o.charset);
    return mail.SendEmail(o.server, portText(port), u"sender@example.com", u"", u"rcpt@example.com",
                          u"Test", u"Hello", u"", u"0", u"1", u"1", u"5");
}

class jobOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        hikyaku::SetSendWindowFactory(
            [](hikyaku::SendWindowEvents& events) { return std::make_unique<FakeWindow>(events); });
        FakeWindow::last() = {};
    }
    void TearDown() override { hikyaku::SetSendWindowFactory({}); }
    const FakeWindow::Record& window() const { return FakeWindow::last(); }

    tansaku::ui::RecordingServices services_{false};
    tansaku::ui::ScopedServices scope_{services_};
};

}  // namespace

// STARTTLS asked for and not offered, or refused: the job ends with 13 and nothing more goes
// out, least of all the mail in plain text.
TEST_F(jobOptions, NoSecureConnectionMeansNothingMoreIsSent) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"not offered",
         "S: 220 ready\nC: EHLO *\nS: 250-mx\nS: 250 AUTH PLAIN\nQ:\n",
         {ehloLine()}},
        {"refused",
         "S: 220 ready\nC: EHLO *\nS: 250-mx\nS: 250 STARTTLS\nC: STARTTLS\nS: 454 not now\nQ:\n",
         {ehloLine(), "STARTTLS"}},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        EXPECT_EQ(send(server.port(), {.server = u"127.0.0.1", .security = u"starttls"}), 13)
            << c.what;
        server.finish();
        EXPECT_EQ(server.lines(), c.lines) << c.what;
        EXPECT_EQ(server.data(), "") << c.what;
    }
}

// Any option (here only an extra authority file) turns HELO into EHLO and ends the session
// with QUIT after the server's answer to the data.
TEST_F(jobOptions, WithAnOptionTheConversationIsEhloToQuit) {
    const std::string script =
        "S: 220 ready\nC: EHLO *\nS: 250-mx\nS: 250 SIZE 100000\n"
        "C: MAIL FROM:<sender@example.com>\nS: 250 ok\nC: RCPT TO:<rcpt@example.com>\n"
        "S: 250 ok\nC: DATA\nS: 354 go\nD:\nS: 250 queued\nC: QUIT\n";
    ScriptedServer server(script);
    Options o;
    o.caFile = u"/etc/ssl/certs/ca-certificates.crt";
    EXPECT_EQ(send(server.port(), o), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    EXPECT_EQ(server.lines().front(), ehloLine());
    EXPECT_EQ(server.lines().back(), "QUIT");
}

// The UTF-8 form says EHLO; its text goes as 8-bit only where the server offers 8BITMIME,
// and MAIL FROM then says so. Without it the text is encoded (7-bit).
TEST_F(jobOptions, TheUtf8FormGoesAs8BitOnlyWhereTheServerTakesIt) {
    struct Case {
        const char* ehlo;
        const char* mailFrom;
        const char* encoding;
    };
    const Case cases[] = {
        {"S: 250-mx\nS: 250 8BITMIME\n", "MAIL FROM:<sender@example.com> BODY=8BITMIME",
         "Content-Transfer-Encoding: 8bit\r\n"},
        {"S: 250-mx\nS: 250 SIZE 100000\n", "MAIL FROM:<sender@example.com>",
         "Content-Transfer-Encoding: quoted-printable\r\n"},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("S: 220 ready\nC: EHLO *\n") + c.ehlo +
                                   "C: MAIL FROM:*\nS: 250 ok\nC: RCPT TO:<rcpt@example.com>\n"
                                   "S: 250 ok\nC: DATA\nS: 354 go\nD:\nS: 250 queued\nC: QUIT\n";
        ScriptedServer server(script);
        Options o;
        o.charset = u"utf-8";
        EXPECT_EQ(send(server.port(), o), 0) << c.mailFrom;
        server.finish();
        ASSERT_GE(server.lines().size(), 2u);
        EXPECT_EQ(server.lines()[0], ehloLine());
        EXPECT_EQ(server.lines()[1], c.mailFrom);
        EXPECT_NE(server.data().find("charset=UTF-8"), std::string::npos) << server.data();
        EXPECT_NE(server.data().find(c.encoding), std::string::npos) << server.data();
    }
}

namespace {

std::vector<sockaddr_storage> refusingThenLoopback(const std::string&, std::uint16_t port,
                                                   int& error) {
    error = 0;
    std::vector<sockaddr_storage> out(2);
    auto& six = reinterpret_cast<sockaddr_in6&>(out[0]);
    six.sin6_family = AF_INET6;
    six.sin6_port = port;
    six.sin6_addr = in6addr_loopback;  // nothing listens there on the server's port
    auto& four = reinterpret_cast<sockaddr_in&>(out[1]);
    four.sin_family = AF_INET;
    four.sin_port = port;
    four.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return out;
}

}  // namespace

// A name whose first address refuses and whose second answers: the plain conversation goes
// to the second, and the status line names each address as it is tried.
TEST_F(jobOptions, TheStatusLineNamesEachAddressTried) {
    hikyaku::notices::setAddressLookup(refusingThenLoopback);
    const std::string script =
        "S: 220 ready\nC: HELO *\nS: 250 hi\nC: MAIL FROM:<sender@example.com>\nS: 250 ok\n"
        "C: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\nS: 354 go\nD:\nS: 250 queued\n";
    ScriptedServer server(script);
    const int outcome = send(server.port(), {.server = u"mail.test"});
    hikyaku::notices::setAddressLookup(nullptr);
    server.finish();
    EXPECT_EQ(outcome, 0);
    const QStringList& statuses = window().statuses;
    const auto at = [&](const char* text) { return statuses.indexOf(QString::fromUtf8(text)); };
    EXPECT_GE(at("mail.testに接続しています･･･"), 0);
    EXPECT_GT(at("mail.test（::1）に接続しています･･･"), at("mail.testに接続しています･･･"));
    EXPECT_GT(at("mail.test（127.0.0.1）に接続しています･･･"),
              at("mail.test（::1）に接続しています･･･"));
    EXPECT_GE(at("mail.testに接続しました！"), 0);
}
