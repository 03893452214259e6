// SendEmail from a host without a Qt application object: the job makes one for its
// duration (a QCoreApplication and the terminal form without a display, a QApplication
// and the dialog with one) and leaves none behind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "job_scripted_server.h"

using jobtest::ScriptedServer;
#include "mail/job/cls_send_email.h"

namespace {

const std::string kAccepted =
    "S: 220 ready\nC: HELO *\nS: 250 hello\nC: MAIL FROM:<sender@example.com>\n"
    "S: 250 ok\nC: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\nS: 354 go\nD:\n"
    "S: 250 queued\n";

int send(std::uint16_t port) {
    const std::string p = std::to_string(port);
    hikyaku::clsSendEmail component;
    return component.SendEmail(u"127.0.0.1", std::u16string(p.begin(), p.end()),
                               u"sender@example.com", u"", u"rcpt@example.com", u"No app", u"Body",
                               u"", u"0", u"1", u"1", u"5");
}

}  // namespace

TEST(jobNoApp, WithoutADisplayTheTerminalFormRunsTheJob) {
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    ScriptedServer server(kAccepted);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(server.port()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    server.finish();
    EXPECT_EQ(server.lines().size(), 4u);
    EXPECT_NE(err.find("メッセージが送信されました！"), std::string::npos) << err;
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // A second call makes its application anew.
    ScriptedServer again(kAccepted);
    EXPECT_EQ(send(again.port()), 0);
}

TEST(jobNoApp, WithTheOffscreenPlatformTheDialogRunsTheJob) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    ScriptedServer server(kAccepted);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(server.port()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    server.finish();
    EXPECT_EQ(server.lines().size(), 4u);
    EXPECT_EQ(err.find("メッセージが送信されました！"), std::string::npos);  // shown, not written
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
