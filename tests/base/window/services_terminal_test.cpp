// SPDX-License-Identifier: MIT
// The window-system services of a process without a display: what services() picks,
// message boxes on standard error, timers on a QCoreApplication, ScopedServices.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <string>

#include "base/window/recording_services.h"
#include "base/window/terminal_text.h"
#include "base/window/window_services.h"
#include "base/window/window_services_terminal.h"
#include "tests/support/qt_app_environment.h"

using namespace tansaku::ui;

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Called from the test bodies and not from a fixture, because the first test needs a process that
// has no application yet.
QCoreApplication& coreApp() { return testsupport::ProcessApp<QCoreApplication>(); }

// Runs the event loop until `done` holds or `limitMs` has passed; returns `done()`.
template <typename F>
bool runUntil(F done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        // WaitForMoreEvents lets the thread sleep while nothing is pending instead of spinning.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // Asked once more, so a condition met in the last pass counts even when the time is up.
    return done();
}

// Lets time pass with events running: to show that a timer stays silent, or to use up part of its
// period.
void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace

// Runs first, before any test has made an application.
TEST(UiServicesTerminal, WithoutAnyApplicationTheTerminalServicesAreInForce) {
    // Tests of a suite run in the order they are defined unless shuffled; this stops the test if
    // an application already exists.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(displayAvailable());
    EXPECT_FALSE(services().hasDisplay());
    EXPECT_NE(dynamic_cast<TerminalWindowServices*>(&services()), nullptr);
    services().processPendingMessages();  // harmless without an application
}

TEST(UiServicesTerminal, ACoreApplicationIsNoDisplay) {
    coreApp();
    EXPECT_FALSE(displayAvailable());
    EXPECT_NE(dynamic_cast<TerminalWindowServices*>(&services()), nullptr);
    // Made without an argument, the double follows displayAvailable(), so the same expression is
    // true in the Qt tests.
    EXPECT_FALSE(RecordingServices().hasDisplay());
}

TEST(UiServicesTerminal, MessageBoxesAreWrittenToStandardErrorAndAnsweredAtOnce) {
    struct Case {
        MessageBoxCall box;
        std::string written;
    };
    // Caption and text are joined by ": ", and an empty caption drops the separator too. CR LF
    // gives one line break, with the next line indented by two spaces. In the last row ESC and BEL
    // become "?", and the lone CR counts as a line break.
    const Case cases[] = {
        {{u"タイムアウトが発生しました！", u"メール送信", MessageIcon::Exclamation},
         "メール送信: タイムアウトが発生しました！\n"},
        {{u"アプリケーションエラー！\r\n接続が拒否された。", u"メール送信",
          MessageIcon::Exclamation},
         "メール送信: アプリケーションエラー！\n  接続が拒否された。\n"},
        {{u"接続できませんでした！", u"", MessageIcon::Information}, "接続できませんでした！\n"},
        // A text from outside (a server reply) must not drive the terminal.
        {{u"550 \x1b]0;owned\x07 no\rmore", u"メール送信", MessageIcon::None},
         "メール送信: 550 ?]0;owned? no\n  more\n"},
    };
    TerminalWindowServices terminal;
    for (const Case& c : cases) {
        // Makes the pointer busy first, so that finding it clear afterwards is the box's doing.
        terminal.setBusyPointer(true);
        testing::internal::CaptureStderr();
        terminal.messageBox(c.box);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
        EXPECT_FALSE(terminal.busyPointer()) << "the pointer is restored before a box";
    }
}

TEST(UiServicesTerminal, TerminalSafeKeepsTextAndLineBreaksOnly) {
    // CR LF, CR and LF each become one LF, and a tab stays. NUL, DEL and the C1 character 9b
    // become "?". The last input passes its length, 12, because a read up to the terminator would
    // end after "nul".
    const std::pair<QString, QString> cases[] = {
        {u"ｶﾀｶﾅ・漢字・ABC"_qs, u"ｶﾀｶﾅ・漢字・ABC"_qs},
        {u"a\r\nb\rc\nd"_qs, u"a\nb\nc\nd"_qs},
        {u"tab\tkept"_qs, u"tab\tkept"_qs},
        {QString::fromUtf16(u"nul\0del\x7f c1\x9b", 12), u"nul?del? c1?"_qs},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(terminalSafe(in), out) << in.toStdString();
}

TEST(UiServicesTerminal, ScopedServicesNestAndRestore) {
    // Only the address matters: the same object must be back once both scopes are gone.
    WindowServices* const standard = &services();
    RecordingServices outer(false);
    RecordingServices inner(true);
    {
        ScopedServices a(outer);
        EXPECT_EQ(&services(), &outer);
        {
            ScopedServices b(inner);
            EXPECT_EQ(&services(), &inner);
            EXPECT_TRUE(services().hasDisplay());
        }
        // The end of the inner scope must bring back outer, not the standard services, so a scope
        // has to restore whatever it replaced.
        EXPECT_EQ(&services(), &outer);
    }
    EXPECT_EQ(&services(), standard);
}

TEST(UiServicesTerminal, TimerRepeatsWhileEnabledAndStopsWhenDisabled) {
    coreApp();
    auto timer = services().createTimer();
    int fired = 0;
    timer->setHandler([&] { ++fired; });
    timer->setInterval(20);
    EXPECT_FALSE(timer->enabled());
    // Four periods of 20 ms, enough for a timer started by setInterval to give itself away.
    runFor(80);
    EXPECT_EQ(fired, 0) << "a timer starts disabled";

    timer->setEnabled(true);
    // Waits for a count and not for a time, so a slow machine does not fail the test.
    ASSERT_TRUE(runUntil([&] { return fired >= 3; }));
    timer->setEnabled(false);
    const int stoppedAt = fired;
    // Five periods; a tick still under way when the timer was disabled would show up here.
    runFor(100);
    EXPECT_EQ(fired, stoppedAt);
}

TEST(UiServicesTerminal, TimerWithPeriodZeroNeverFires) {
    coreApp();
    auto timer = services().createTimer();
    int fired = 0;
    timer->setHandler([&] { ++fired; });
    // A plain QTimer with interval 0 fires as soon as events are processed, so this period needs
    // handling of its own.
    timer->setInterval(0);
    timer->setEnabled(true);
    EXPECT_TRUE(timer->enabled());
    runFor(150);
    EXPECT_EQ(fired, 0);
    timer->setInterval(10);  // a period given later starts it
    EXPECT_TRUE(runUntil([&] { return fired > 0; }));
}

TEST(UiServicesTerminal, EnablingAgainStartsAFreshPeriod) {
    coreApp();
    auto timer = services().createTimer();
    QElapsedTimer sinceRestart;
    qint64 firstFire = -1;
    timer->setHandler([&] {
        if (firstFire < 0) firstFire = sinceRestart.elapsed();
    });
    timer->setInterval(300);
    timer->setEnabled(true);
    // Uses up 200 of the 300 ms. A timer that kept its old period would fire about 100 ms after
    // the restart, far below the 280 checked; the 20 ms between 280 and 300 allow for imprecise
    // timers.
    runFor(200);
    timer->setEnabled(true);  // already enabled: counts its full period anew
    sinceRestart.start();
    ASSERT_TRUE(runUntil([&] { return firstFire >= 0; }));
    EXPECT_GE(firstFire, 280) << "fired on the old period";
}

TEST(UiServicesTerminal, ChangingThePeriodWhileEnabledStartsAFreshPeriod) {
    coreApp();
    auto timer = services().createTimer();
    QElapsedTimer sinceChange;
    qint64 firstFire = -1;
    timer->setHandler([&] {
        if (firstFire < 0) firstFire = sinceChange.elapsed();
    });
    timer->setInterval(250);
    timer->setEnabled(true);
    runFor(150);
    // The value is the same, yet it must restart the count. On the old period the tick would come
    // after about 100 ms instead of 250.
    timer->setInterval(250);
    sinceChange.start();
    ASSERT_TRUE(runUntil([&] { return firstFire >= 0; }));
    EXPECT_GE(firstFire, 230);
}

TEST(UiServicesTerminal, TimerPeriodIsClampedToItsRange) {
    coreApp();
    auto timer = services().createTimer();
    // Values below 0 become 0 and values above 65535 become 65535; both ends are kept as they are.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {65535, 65535}, {70000, 65535}};
    for (const auto& [given, kept] : cases) {
        timer->setInterval(given);
        EXPECT_EQ(timer->interval(), kept) << given;
    }
}

TEST(UiServicesTerminal, AHandlerMayDestroyItsTimer) {
    coreApp();
    auto timer = services().createTimer();
    bool fired = false;
    timer->setHandler([&] {
        // Noted before the reset, because the timer may own this lambda and take its captures
        // along.
        fired = true;
        timer.reset();
    });
    timer->setInterval(5);
    timer->setEnabled(true);
    ASSERT_TRUE(runUntil([&] { return fired; }));
    EXPECT_EQ(timer, nullptr);
    // Runs events after the timer is gone, so that a late tick for it would come to light.
    runFor(30);
}
