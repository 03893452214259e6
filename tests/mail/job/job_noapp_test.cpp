// SPDX-License-Identifier: MIT
// SendEmail from a host without a Qt application object: the job makes one for its
// duration (a QCoreApplication and the terminal form without a display, a QApplication
// and the dialog with one) and leaves none behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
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

int send(std::uint16_t port, std::u16string autoRun = u"1", std::u16string autoExit = u"1",
         std::u16string statusLines = u"1") {
    const std::string p = std::to_string(port);
    hikyaku::clsSendEmail component;
    component.put_StatusLines(std::move(statusLines));
    return component.SendEmail(u"127.0.0.1", std::u16string(p.begin(), p.end()),
                               u"sender@example.com", u"", u"rcpt@example.com", u"No app", u"Body",
                               u"", u"0", autoRun, autoExit, u"5");
}

void noDisplay() {
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

// Standard input from `path` for the rest of this test program.
void standardInputFrom(int fd) {
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
    ::close(fd);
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

// The host's standard error is its own: the terminal form writes to it only when it is a
// terminal or the host asked for the lines.
TEST(jobNoApp, TheTerminalFormWritesOnlyWhenAsked) {
    noDisplay();
    for (const char16_t* asked : {u"", u"0", u"yes"}) {
        ScriptedServer server(kAccepted);
        testing::internal::CaptureStderr();
        EXPECT_EQ(send(server.port(), u"1", u"1", asked), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        server.finish();
        EXPECT_EQ(server.lines().size(), 4u);
        EXPECT_EQ(err, "");
    }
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

// With no terminal to ask, nobody can press the send button or close the form: the job
// does not wait for ever.
TEST(jobNoApp, WithoutATerminalTheFormNeverWaitsForAPerson) {
    noDisplay();
    standardInputFrom(::open("/dev/null", O_RDONLY));
    {
        ScriptedServer server(kAccepted);
        testing::internal::CaptureStderr();
        EXPECT_EQ(send(server.port(), u"0", u"1"), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        server.stop();
        EXPECT_FALSE(server.connected());
        EXPECT_NE(err.find("送信を始める人がいないため、送信しませんでした。"), std::string::npos)
            << err;
    }
    ScriptedServer server(kAccepted);
    EXPECT_EQ(send(server.port(), u"1", u"0"), 0);  // and closes without a person
    server.finish();
    EXPECT_EQ(server.lines().size(), 4u);
}

// On a terminal the form asks: Enter sends, and once the job has ended Enter closes.
TEST(jobNoApp, OnATerminalEnterSendsAndThenCloses) {
    noDisplay();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The form asks only a terminal it may read: make this one the process's own.
    ASSERT_EQ(::setsid() >= 0 || errno == EPERM, true);
    if (::ioctl(terminal, TIOCSCTTY, 0) != 0 || ::tcgetpgrp(terminal) != ::getpgrp()) {
        GTEST_SKIP() << "cannot make the pseudo-terminal the controlling terminal here";
    }
    standardInputFrom(terminal);
    ASSERT_EQ(::write(master, "\n\n", 2), 2);  // two presses of Enter, typed ahead
    ScriptedServer server(kAccepted);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(server.port(), u"0", u"0"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    server.finish();
    EXPECT_EQ(server.lines().size(), 4u);
    EXPECT_NE(err.find("Enter キーで送信します。"), std::string::npos) << err;
    EXPECT_NE(err.find("Enter キーまたは Ctrl+C で閉じます。"), std::string::npos) << err;
    std::signal(SIGHUP, SIG_IGN);  // the terminal hangs up as its other end closes
    ::close(master);
}
