// SPDX-License-Identifier: MIT
// The send window's terminal form: status lines on standard error, the modal loop, and
// Ctrl+C acting as the close box.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "base/window/window_services.h"
#include "mail/forms/send_window_terminal.h"
#include "tests/mail/forms/forms_fake_events.h"
#include "tests/support/qt_app_environment.h"

using hikyaku::SendWindowTerminal;
using Log = std::vector<std::string>;

namespace {

// Only a QCoreApplication is made here, with no GUI application; the factory test at the end
// relies on the services then reporting no display.
QCoreApplication& coreApp() { return testsupport::ProcessApp<QCoreApplication>(); }

// Members are built in declaration order, so the application exists before the view and the events
// outlive it. The view calls back into events, so handlers that a test sets later still take
// effect.
class UiFormsTerminal : public testing::Test {
  protected:
    QCoreApplication& app = coreApp();
    FakeEvents events;
    SendWindowTerminal view{events};
};

void (*currentInterruptHandler())(int) {
    // With a null new action, sigaction only reads the current one and changes nothing.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

}  // namespace

TEST_F(UiFormsTerminal, EachStatusChangeIsOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    // The caption writes no line itself; it becomes the prefix of the lines that follow.
    view.setCaption(u"メール送信");
    view.setStatusText(u"ソケットを初期化しています･･･");
    view.setStatusText(u"ソケットを初期化しています･･･");  // no change
    view.setTitleText(u"メール送信中…");
    view.setProgress(40);  // progress is not written
    view.setStatusText(u"354 go ahead\r\n");
    // The inner line break becomes a new line indented by two spaces, and the escape character is
    // written as "?", so a server's reply cannot clear the user's screen.
    view.setStatusText(u"250-first\r\n250 \x1b[2Jlast");
    view.setStatusText(std::u16string());  // an empty line is not written
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "メール送信: ソケットを初期化しています･･･\n"
              "メール送信: メール送信中…\n"
              "メール送信: 354 go ahead\n"
              "メール送信: 250-first\n  250 ?[2Jlast\n");
    // The getter returns the last text set, even though the empty text wrote no line.
    EXPECT_EQ(view.statusText(), std::u16string());
    EXPECT_EQ(view.titleText(), u"メール送信中…");
    EXPECT_EQ(view.progress(), 40);
    view.setProgress(180);
    EXPECT_EQ(view.progress(), 100);
}

TEST_F(UiFormsTerminal, ShowModalRunsAnEventLoopUntilClosed) {
    bool loopRunsDuringActivate = false;
    events.activate = [&] {
        // The job's timers and notices need a running loop: a timer must fire meanwhile.
        bool fired = false;
        QTimer::singleShot(10, [&] { fired = true; });
        loopRunsDuringActivate = waitUntil([&] { return fired; });
        // This close fires after the handler has returned, so showModal needs a running loop of
        // its own to receive it.
        QTimer::singleShot(10, [&] { view.close(); });
    };
    view.showModal();
    EXPECT_TRUE(loopRunsDuringActivate);
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    EXPECT_FALSE(view.isOpen());
    view.close();
    EXPECT_EQ(events.log.size(), 3u);
}

TEST_F(UiFormsTerminal, ClosingWhileLoadingOrActivatingReturnsAtOnce) {
    // The close comes before the modal loop starts, so showModal has to notice it instead of
    // waiting for a later close.
    events.load = [&] { view.close(); };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "unload 1"}));

    FakeEvents job;
    SendWindowTerminal window(job);
    job.activate = [&] { window.close(); };
    window.showModal();
    EXPECT_EQ(job.log, (Log{"load", "activate", "unload 1"}));
}

TEST_F(UiFormsTerminal, InterruptActsAsTheCloseBoxAndIsReleasedAfterwards) {
    const auto before = currentInterruptHandler();
    bool waitEnded = false;
    events.activate = [&] {
        EXPECT_NE(currentInterruptHandler(), before) << "Ctrl+C is caught while the form is open";
        // raise runs the signal handler before it returns; the close is then awaited while events
        // are processed. It is logged as reason 0, where a close by the program is logged as 1.
        std::raise(SIGINT);
        waitEnded = waitUntil([&] { return !view.isOpen(); });  // as the job's connect wait
    };
    events.queryUnload = [&](int reason) {
        if (reason == 0) view.close();  // the job's shutdown closes the window: absorbed
    };
    view.showModal();
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 0"}));
    EXPECT_EQ(currentInterruptHandler(), before);
}

TEST_F(UiFormsTerminal, RepeatedInterruptsCloseOnce) {
    events.activate = [&] {
        std::raise(SIGINT);
        // The second signal comes before the event loop has run again, so two requests can be
        // pending for one window.
        std::raise(SIGINT);
        waitUntil([&] { return !view.isOpen(); });
        // A late second close would show up in the log during this extra wait.
        waitFor(50);
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 0"}));
}

TEST_F(UiFormsTerminal, AnIgnoredInterruptStaysIgnored) {
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    events.activate = [&] {
        // A process started with SIGINT ignored must stay that way, so showing the form leaves
        // this setting alone.
        EXPECT_EQ(currentInterruptHandler(), SIG_IGN);
        std::raise(SIGINT);
        waitFor(50);
        EXPECT_TRUE(view.isOpen());
        view.close();
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    EXPECT_EQ(currentInterruptHandler(), SIG_IGN);
    // The signal setting belongs to the whole process, so it is put back for the tests that
    // follow.
    sigaction(SIGINT, &before, nullptr);
}

TEST(UiFormsFactory, WithoutADisplayTheTerminalFormIsMade) {
    coreApp();
    // A precondition: with a display the factory would have reason to choose another form.
    ASSERT_FALSE(tansaku::ui::services().hasDisplay());
    FakeEvents events;
    auto view = hikyaku::createSendWindow(events);
    EXPECT_NE(dynamic_cast<SendWindowTerminal*>(view.get()), nullptr);
}
