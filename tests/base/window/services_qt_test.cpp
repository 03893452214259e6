// SPDX-License-Identifier: MIT
// The window-system services with a QApplication on the offscreen platform: real
// message boxes, the override cursor, modal display, and the recording test double.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "base/window/recording_services.h"
#include "base/window/native_window_qt.h"
#include "base/window/window_services.h"
#include "base/window/window_services_qt.h"
#include "tests/support/qt_app_environment.h"

using namespace tansaku::ui;

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// A widget needs an application object before it is built, and `qApp`, the parent of the polling
// timers below, is null until one exists.
QApplication& guiApp() { return testsupport::ProcessApp<QApplication>(); }

// SetUp runs before each test body, so a single test picked with a filter still finds its
// application.
class UiServicesQt : public testing::Test {
  protected:
    void SetUp() override { guiApp(); }
};

// What a person sees of a message box before pressing its one button.
struct SeenBox {
    QString text;
    QString caption;
    // The defaults of `busyWhileUp` and `quitOnClose` are the opposite of what the test expects,
    // so a value that was never noted cannot pass for a good one.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool busyWhileUp = true;
    Qt::TextFormat format = Qt::AutoText;
    bool quitOnClose = true;
};

// Waits for the next modal message box, notes what it shows and presses OK.
void answerNextBox(std::optional<SeenBox>& seen) {
    // `messageBox` blocks in a loop of its own, so the answer has to come from a timer that this
    // loop runs. Call this function before the box is opened; afterwards would be too late.
    auto* poll = new QTimer(qApp);
    // `poll` is captured by value because this function returns before the first tick. `seen` is a
    // reference, so the caller's optional has to outlive the box.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick that comes before the box is on the screen does nothing, and the next one looks
        // again 10 ms later.
        if (!box || !box->isVisible()) return;
        poll->stop();
        // The timer is still emitting the signal that runs this lambda, so it is deleted later
        // from the event loop and not on the spot.
        poll->deleteLater();
        seen = SeenBox{box->text(),
                       box->windowTitle(),
                       box->icon(),
                       static_cast<int>(box->buttons().size()),
                       QGuiApplication::overrideCursor() != nullptr,
                       box->textFormat(),
                       box->testAttribute(Qt::WA_QuitOnClose)};
        // The click ends the box's loop and lets `messageBox` return, so all values are read
        // before it.
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
}

}  // namespace

TEST_F(UiServicesQt, AGuiApplicationWithAScreenGetsTheQtServices) {
    EXPECT_TRUE(displayAvailable());
    EXPECT_TRUE(services().hasDisplay());
    EXPECT_NE(dynamic_cast<QtWindowServices*>(&services()), nullptr);
    EXPECT_TRUE(RecordingServices().hasDisplay());
}

// Qt keeps override cursors on a stack, where two sets would need two restores. A null cursor
// after two `true` calls and one `false` therefore shows that the service pushed only one. The
// last `false` has nothing to restore and must change nothing.
TEST_F(UiServicesQt, BusyPointerIsTheOverrideCursorAndDoesNotStack) {
    WindowServices& ui = services();
    ui.setBusyPointer(true);
    ui.setBusyPointer(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(ui.busyPointer());
    ui.setBusyPointer(false);  // one call restores it, however often it was set
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(ui.busyPointer());
    ui.setBusyPointer(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(UiServicesQt, MessageBoxShowsTextCaptionIconAndOneOkButton) {
    const std::pair<MessageIcon, QMessageBox::Icon> icons[] = {
        {MessageIcon::Exclamation, QMessageBox::Warning},
        {MessageIcon::Information, QMessageBox::Information},
        {MessageIcon::None, QMessageBox::NoIcon},
    };
    for (const auto& [icon, qtIcon] : icons) {
        // Set anew in each round. Without it the checks that the pointer is no longer busy would
        // hold even if the box did nothing about it.
        services().setBusyPointer(true);
        std::optional<SeenBox> seen;
        answerNextBox(seen);
        services().messageBox({u"アプリケーションエラー！\r\n説明", u"メール送信", icon});
        // The checks below dereference `seen`, so the test has to end here if no box was noted.
        ASSERT_TRUE(seen.has_value()) << "returned before the box was dismissed";
        EXPECT_EQ(seen->text, u"アプリケーションエラー！\r\n説明"_qs);
        EXPECT_EQ(seen->caption, u"メール送信"_qs);
        EXPECT_EQ(seen->icon, qtIcon);
        EXPECT_EQ(seen->buttons, 1);
        EXPECT_FALSE(seen->busyWhileUp) << "the busy pointer must be restored before a box";
        EXPECT_FALSE(services().busyPointer());
        EXPECT_EQ(seen->format, Qt::PlainText) << "a box may hold a server's text";
        EXPECT_FALSE(seen->quitOnClose) << "closing a box must not end the host's loop";
    }
}

TEST_F(UiServicesQt, PendingMessagesAreProcessedOnce) {
    int ran = 0;
    // A queued call waits in the event queue even on the same thread, so `ran` stays 0 until the
    // pass runs it.
    QMetaObject::invokeMethod(
        qApp, [&] { ++ran; }, Qt::QueuedConnection);
    EXPECT_EQ(ran, 0);
    services().processPendingMessages();
    EXPECT_EQ(ran, 1);
}

TEST_F(UiServicesQt, ShowModalReturnsWhenTheDialogHasClosed) {
    QDialog dialog;
    bool shownMeanwhile = false;
    // The timer is set before `showModal` blocks and fires inside its loop. The dialog is the
    // context object, so the callback cannot run once the dialog is gone.
    QTimer::singleShot(20, &dialog, [&] {
        shownMeanwhile = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        dialog.close();
    });
    services().showModal(tansaku::NativeWindowOf(&dialog));
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UiServicesQt, RecordingServicesAnswersAndRecordsEveryBox) {
    RecordingServices fake;
    // From here to the end of the test `services()` hands out the double, so the calls below go
    // the way production code takes.
    ScopedServices scope(fake);
    std::vector<std::u16string> seenDuring;
    // The hook runs while `messageBox` is still being called, which is when a real modal box would
    // be visible.
    fake.onMessageBox = [&](const MessageBoxCall& box) {
        seenDuring.push_back(box.text);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no real box is shown";
    };
    services().setBusyPointer(true);
    services().messageBox(
        {u"タイムアウトが発生しました！", u"メール送信", MessageIcon::Exclamation});
    services().messageBox({u"接続できませんでした！", u"メール送信", MessageIcon::Information});

    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].text, u"タイムアウトが発生しました！");
    EXPECT_EQ(fake.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(fake.boxes[1].caption, u"メール送信");
    EXPECT_EQ(fake.boxes[1].icon, MessageIcon::Information);
    // The pointer was busy before the first box, which put it away, so the second box finds it
    // idle: true, then false. `pointerChanges` holds just the one explicit call, so the reset made
    // by a box is not recorded there.
    EXPECT_EQ(fake.busyBeforeBox, (std::vector<bool>{true, false}));
    EXPECT_EQ(fake.pointerChanges, (std::vector<bool>{true}));
    EXPECT_FALSE(fake.busyPointer());
    EXPECT_EQ(seenDuring.size(), 2u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the real pointer is untouched";
}

TEST_F(UiServicesQt, RecordingServicesRunsModalDialogsAndPendingMessagesForReal) {
    RecordingServices fake;
    ScopedServices scope(fake);
    int ran = 0;
    QMetaObject::invokeMethod(
        qApp, [&] { ++ran; }, Qt::QueuedConnection);
    services().processPendingMessages();
    // The double does more than count the pass: the queued call has really run.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(fake.pendingPasses, 1);

    QDialog dialog;
    // The close comes from a timer, so the double has to run a real loop for `showModal` to return
    // at all.
    QTimer::singleShot(10, &dialog, [&] { dialog.close(); });
    services().showModal(tansaku::NativeWindowOf(&dialog));
    EXPECT_EQ(fake.modalShows, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UiServicesQt, PasswordPromptHidesWhatIsTypedAndTellsOkFromCancel) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        services().setBusyPointer(true);
        bool echoHidden = false;
        bool busyWhileUp = true;
        QString caption;
        auto* poll = new QTimer(qApp);
        // The locals of this round are captured by reference. They stay valid because
        // `askPassword` blocks until the dialog is answered, and the timer is stopped before that.
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The object name is checked as well, so that no other modal dialog gets the text
            // typed into it.
            if (!dialog || !dialog->isVisible() || dialog->objectName() != "PasswordPrompt") return;
            poll->stop();
            poll->deleteLater();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
            ASSERT_NE(field, nullptr);
            echoHidden = field->echoMode() == QLineEdit::Password;
            busyWhileUp = QGuiApplication::overrideCursor() != nullptr;
            caption = dialog->windowTitle();
            // Typed in both rounds, so the empty password after Cancel shows that the text was
            // dropped and not merely never entered.
            QTest::keyClicks(field, QStringLiteral("hiraku-goma"));
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        poll->start(10);
        std::u16string password;
        const bool given =
            services().askPassword({u"taro のパスワード", u"パスワード - Tansaku"}, password);
        EXPECT_EQ(given, accept);
        // `password` starts empty in each round, so after Cancel it must still be empty.
        EXPECT_EQ(password, accept ? u"hiraku-goma" : u"");
        EXPECT_TRUE(echoHidden);
        EXPECT_FALSE(busyWhileUp);
        EXPECT_EQ(caption, u"パスワード - Tansaku"_qs);
    }
}

TEST_F(UiServicesQt, RecordingServicesAnswersThePasswordPrompt) {
    RecordingServices fake;
    std::u16string password;
    // With no answer set the double acts like a cancelled prompt and returns false. The prompt is
    // recorded all the same, which is why two are expected below and index 1 is the second one.
    EXPECT_FALSE(fake.askPassword({u"a", u"b"}, password));
    fake.passwordAnswer = u"typed";
    EXPECT_TRUE(fake.askPassword({u"c", u"d"}, password));
    EXPECT_EQ(password, u"typed");
    ASSERT_EQ(fake.passwordPrompts.size(), 2u);
    EXPECT_EQ(fake.passwordPrompts[1].text, u"c");
}
