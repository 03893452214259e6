// SPDX-License-Identifier: MIT
// The send job with the real Qt send window (offscreen platform): what the window shows,
// Alt+S when AutoRun is not "1", and the close box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "base/window/recording_services.h"
#include "job_scripted_server.h"
#include "mail/forms/send_window_qt.h"
#include "mail/job/cls_send_email.h"
#include "mail/job/send_job.h"
#include "tests/support/qt_app_environment.h"

using hikyaku::frmSendEmail;
using jobtest::ScriptedServer;

namespace {

// Drives SendEmail in the test's own thread and plays the user from inside the job's modal loop.
// Since send() does not return while the window is up, each test builds its server and its
// FormWatcher first; the watcher's timer then fires within that loop, reads the form's widgets and
// presses or closes. What a test wants to check afterwards is copied into local variables while
// the form still exists, and compared once send() has returned.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QApplication>);

// Four C: steps (HELO, MAIL FROM, RCPT TO, DATA) and no QUIT: a job without options ends its
// conversation after the answer to the data.
const std::string kAccepted =
    "S: 220 form test\nC: HELO *\nS: 250 hello\nC: MAIL FROM:<sender@example.com>\n"
    "S: 250 ok\nC: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\nS: 354 go\nD:\n"
    "S: 250 queued\n";

// Digits are ASCII, so widening char by char is enough: 2525 becomes u"2525".
std::u16string number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Blocks until the job is over and returns its outcome, so a watcher created after this call would
// never see the window.
int send(std::uint16_t port, const char16_t* autoRun, const char16_t* autoExit,
         const char16_t* timedOut = u"5") {
    hikyaku::clsSendEmail component;
    return component.SendEmail(u"127.0.0.1", number(port), u"sender@example.com", u"",
                               u"rcpt@example.com", u"Form", u"Body", u"", u"1", autoRun, autoExit,
                               timedOut);
}

// Gives null before the form is shown and after it has closed, so a caller polls rather than
// expecting a form at once.
frmSendEmail* openForm() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<frmSendEmail*>(w);
        if (form && form->isVisible()) return form;
    }
    return nullptr;
}

// Calls `step` every few milliseconds with the visible send window until it returns true.
class FormWatcher {
  public:
    // The connection has no context object and ends with timer_, a member, so the captured `this`
    // stays valid for every tick. The timer keeps ticking after the step returns true; done_ is
    // what stops further calls.
    explicit FormWatcher(std::function<bool(frmSendEmail&)> step) : step_(std::move(step)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            frmSendEmail* form = openForm();
            if (form && !done_) done_ = step_(*form);
        });
        timer_.start(5);
    }

  private:
    std::function<bool(frmSendEmail&)> step_;
    QTimer timer_;
    bool done_ = false;
};

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class jobForm : public ::testing::Test {
  protected:
    // Declared before scope_, which is given a reference to it: members are destroyed in reverse,
    // so the scope ends first.
    tansaku::ui::RecordingServices services_{true};
    tansaku::ui::ScopedServices scope_{services_};
};

}  // namespace

TEST_F(jobForm, ShowsTheJobAndStaysOpenWithoutAutoExit) {
    ScriptedServer server(kAccepted);
    std::vector<int> progress;
    QString finalStatus, finalTitle, caption;
    int finalProgress = -1;
    bool watching = false;
    // The first tick records the starting value and then subscribes, because valueChanged reports
    // only later changes. Together they give the whole sequence that is checked below, from 0 to
    // 100.
    FormWatcher watcher([&](frmSendEmail& form) {
        if (!watching) {
            watching = true;
            progress.push_back(form.ProgressBar1->value());
            QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged,
                             [&](int value) { progress.push_back(value); });
        }
        if (form.StatusPanel1->text() != q("メッセージが送信されました！")) return false;
        finalStatus = form.StatusPanel1->text();
        finalTitle = form.lblTitle->text();
        finalProgress = form.ProgressBar1->value();
        caption = form.windowTitle();
        form.close();  // the close box, once the user has read the result
        return true;
    });
    EXPECT_EQ(send(server.port(), u"1", u"0"), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty());
    EXPECT_EQ(caption, q("メール送信"));
    EXPECT_EQ(finalTitle, q("メール送信完了！"));
    EXPECT_EQ(finalProgress, 100);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    // is_sorted accepts equal neighbours, so the bar may repeat a value but may not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("メッセージが送信されました！"));
}

TEST_F(jobForm, AltSStartsTheSendWhenAutoRunIsNotOne) {
    ScriptedServer server(kAccepted);
    const QString portText = QString::number(server.port());
    QString statusBeforePress;
    int presses = 0;
    FormWatcher watcher([&](frmSendEmail& form) {
        // The port text marks a loaded, waiting window. With port 40001, an empty status returns
        // false, "40001" causes a press, and any other text after a press ends the watch.
        const QString status = form.StatusPanel1->text();
        if (presses == 0 && status != portText) return false;  // not loaded yet
        if (presses > 0 && status != portText) return true;    // the press started the send
        if (presses == 0) statusBeforePress = status;
        // Until the window system has made the window active a shortcut may not reach
        // it: press again until the send starts (further presses are ignored by the job).
        form.activateWindow();
        QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
        ++presses;
        return false;
    });
    EXPECT_EQ(send(server.port(), u"0", u"1"), 0);
    server.finish();
    EXPECT_EQ(statusBeforePress, portText);  // the window waited, showing the port
    EXPECT_EQ(server.lines().size(), 4u);
}

TEST_F(jobForm, CloseBoxWhileConnectingEndsTheJobWithOutcome1) {
    jobtest::StalledListener stalled;
    bool closed = false;
    FormWatcher watcher([&](frmSendEmail& form) {
        // Compares only the end, since the text begins with the server's name.
        if (!form.StatusPanel1->text().endsWith(q("に接続しています･･･"))) return false;
        QCloseEvent close;
        // Sent to the QWindow, the way a close from the window system arrives, instead of calling
        // form.close(). sendEvent is synchronous, so an event on the stack is enough.
        QCoreApplication::sendEvent(form.windowHandle(), &close);
        closed = true;
        return true;
    });
    EXPECT_EQ(send(stalled.port(), u"1", u"1", u"0"), 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(services_.boxes.empty());
    // Closing in mid-connection must also leave the job without a socket, as the job object
    // outlives this call.
    EXPECT_EQ(hikyaku::TheSendJob().CreatedSocket, hikyaku::InvalidSocket);
}
