// SPDX-License-Identifier: MIT
// The Qt send window frmSendEmail under the offscreen platform: its controls and their
// geometry in twips, the order of its events, the unseen buttons' access keys, the ways
// it closes, and its placement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "base/window/recording_services.h"
#include "base/window/window_services.h"
#include "mail/forms/send_window_qt.h"
#include "mail/forms/send_window_terminal.h"
#include "tests/mail/forms/forms_fake_events.h"
#include "tests/support/qt_app_environment.h"

using hikyaku::frmSendEmail;
using hikyaku::SendWindowQt;
using Log = std::vector<std::string>;

namespace {

QApplication& guiApp() { return testsupport::ProcessApp<QApplication>(); }

class UiFormsQt : public testing::Test {
  protected:
    QApplication& app = guiApp();  // before any widget
    FakeEvents events;
    SendWindowQt view{events};
    frmSendEmail& form = view.form();

    // A form that never reports what a test waits for would hang it: close it after a
    // while, so that the test fails on its event log instead.
    void SetUp() override {
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] { view.close(); });
        guard.start(15000);
    }
    QTimer guard;
};

// What a tool-tip shows: Qt reads a tool-tip that looks like markup as rich text.
QString shownText(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// The close request a window manager sends for the close box or Alt+F4.
void pressCloseBox(QWidget& window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

}  // namespace

TEST_F(UiFormsQt, ControlsCarryTheirNamesAndGeometry) {
    struct Expected {
        const char* name;
        QRect pixels;  // the layout's twips divided by 15
    };
    const Expected controls[] = {
        {"Frame1", {8, 4, 241, 67}},
        {"ProgressBar1", {12, 36, 215, 18}},
    };
    for (const Expected& c : controls) {
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.pixels) << c.name;
    }
    const QRect buttons[] = {{342, 16, 49, 49}, {288, 16, 49, 49}};  // index 0, 1
    const auto array = form.findChildren<QPushButton*>(QStringLiteral("cmdButton"));
    ASSERT_EQ(array.size(), 2);
    for (QPushButton* button : array) {
        const int index = button->property("Index").toInt();
        ASSERT_TRUE(index == 0 || index == 1);
        EXPECT_EQ(button, form.cmdButton[static_cast<std::size_t>(index)]);
        EXPECT_EQ(button->geometry(), buttons[index]) << "cmdButton " << index;
    }

    auto* title = form.findChild<QLabel*>(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->parent(), form.Frame1);
    EXPECT_EQ(title->x(), 72);
    EXPECT_EQ(title->width(), 100);
    EXPECT_GE(title->height(), 12);
    EXPECT_NEAR(title->geometry().center().y(), 16 + 6, 1) << "grows about its middle";
    EXPECT_EQ(form.ProgressBar1->parent(), form.Frame1);
    EXPECT_EQ(form.Frame1->title(), QString());
}

TEST_F(UiFormsQt, WindowIsFixedWithACloseBoxOnly) {
    EXPECT_EQ(form.size(), QSize(257, 100));  // 3855 x 1500 twips
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("メール送信"));

    auto* status = form.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->geometry().bottom(), form.height() - 1) << "along the bottom edge";
    EXPECT_EQ(status->width(), form.width());
    EXPECT_GE(status->y(), form.Frame1->geometry().bottom()) << "below the frame";

    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_EQ(form.ProgressBar1->value(), 0);
}

TEST_F(UiFormsQt, ButtonsLieRightOfTheVisibleClientArea) {
    const char* captions[] = {"送信(&S)", "終了(&X)"};
    for (int index = 0; index < 2; ++index) {
        QPushButton* button = form.cmdButton[static_cast<std::size_t>(index)];
        EXPECT_EQ(button->text(), QString::fromUtf8(captions[index]));
        EXPECT_GE(button->x(), form.width()) << "the user does not see button " << index;
        EXPECT_EQ(button->property("Index").toInt(), index);
    }
}

TEST_F(UiFormsQt, SettersShowTheirTextsOnTheControls) {
    view.setCaption(u"メール送信");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("メール送信"));
    view.setTitleText(u"メール送信中…");
    EXPECT_EQ(form.lblTitle->text(), QStringLiteral("メール送信中…"));
    EXPECT_EQ(view.titleText(), u"メール送信中…");

    const std::pair<int, int> progress[] = {{0, 0}, {37, 37}, {100, 100}, {-4, 0}, {250, 100}};
    for (const auto& [given, shown] : progress) {
        view.setProgress(given);
        EXPECT_EQ(form.ProgressBar1->value(), shown) << given;
        EXPECT_EQ(view.progress(), shown) << given;
    }

    view.setStatusText(u"127.0.0.1に接続しています･･･");
    EXPECT_EQ(form.StatusPanel1->text(), QStringLiteral("127.0.0.1に接続しています･･･"));
    EXPECT_EQ(view.statusText(), u"127.0.0.1に接続しています･･･");

    // A whole multi-line reply: kept as given, shown on one line, whole in the tool-tip.
    const std::u16string reply = u"250-mail.example\r\n250 HELP\r\n";
    view.setStatusText(reply);
    EXPECT_EQ(view.statusText(), reply);
    EXPECT_EQ(form.StatusPanel1->text(), QStringLiteral("250-mail.example 250 HELP"));
    EXPECT_EQ(shownText(form.StatusPanel1->toolTip()),
              QStringLiteral("250-mail.example\n250 HELP"));

    // Server text is never read as markup, in the status line nor in its tool-tip.
    view.setStatusText(u"550 <b>no</b> <img src=x>");
    EXPECT_EQ(form.StatusPanel1->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.lblTitle->textFormat(), Qt::PlainText);
    const std::u16string markup = u"554 <h1>Message sent OK</h1>\r\n554 &amp; <b>x</b>";
    view.setStatusText(markup);
    EXPECT_EQ(shownText(form.StatusPanel1->toolTip()),
              QStringLiteral("554 <h1>Message sent OK</h1>\n554 &amp; <b>x</b>"));
}

TEST_F(UiFormsQt, EscapeDoesNotCloseTheWindow) {
    bool stillOpen = false;
    events.activate = [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        waitUntil([] { return false; }, 100);
        stillOpen = view.isOpen() && form.isVisible();
        view.close();
    };
    view.showModal();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
}

// A host whose own event loop runs without a window of its own keeps running after the
// send window (and a box of it) has closed.
TEST_F(UiFormsQt, ClosingTheWindowDoesNotEndTheHostsEventLoop) {
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    events.activate = [&] { QTimer::singleShot(20, &form, [this] { pressCloseBox(form); }); };
    events.queryUnload = [&](int reason) {
        if (reason == 0) view.close();
    };
    QTimer::singleShot(0, [this] {
        view.showModal();
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(app.exec(), 7);
}

TEST_F(UiFormsQt, ShowModalLoadsThenShowsThenActivatesUntilClosed) {
    bool visibleAtLoad = true;
    bool activeAtActivate = false;
    events.load = [&] {
        visibleAtLoad = form.isVisible();
        EXPECT_TRUE(view.isOpen());
    };
    events.activate = [&] {
        activeAtActivate = form.isVisible() && form.isActiveWindow();
        view.close();
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    EXPECT_FALSE(visibleAtLoad);
    EXPECT_TRUE(activeAtActivate);
    EXPECT_FALSE(view.isOpen());
    EXPECT_FALSE(form.isVisible());

    view.close();  // already closed: nothing more
    EXPECT_EQ(events.log.size(), 3u);
}

TEST_F(UiFormsQt, ClosingWhileLoadingReturnsWithoutShowing) {
    events.load = [&] { view.close(); };
    bool everShown = false;
    QTimer spy;
    QObject::connect(&spy, &QTimer::timeout, [&] { everShown |= form.isVisible(); });
    spy.start(0);
    view.showModal();  // must not wait for anything
    waitFor(50);
    EXPECT_EQ(events.log, (Log{"load", "unload 1"}));
    EXPECT_FALSE(everShown);
    EXPECT_FALSE(view.isOpen());
}

TEST_F(UiFormsQt, AltSAndAltXPressTheUnseenButtons) {
    events.activate = [&] {
        QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return events.log.size() >= 3; }));
        QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
    };
    events.button = [&](int index) {
        if (index == 1) view.close();  // 終了: the job closes the window
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "button 0", "button 1", "unload 1"}));
}

// Keys can arrive between the display and the system's activation (a user quick on the
// keyboard, a script); the access key must not be lost then.
TEST_F(UiFormsQt, AltSWorksBeforeTheWindowSystemActivatesTheWindow) {
    bool activeAtPress = true;
    events.load = [&] {
        // Posted before the display: runs right after it, ahead of the activation.
        QTimer::singleShot(0, &form, [&] {
            activeAtPress = form.isActiveWindow();
            QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
        });
    };
    events.button = [&](int) { view.close(); };
    view.showModal();
    EXPECT_FALSE(activeAtPress) << "the window was active already: the case is not exercised";
    ASSERT_GE(events.log.size(), 2u);
    EXPECT_EQ(events.log.back(), "unload 1");
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "button 0"), events.log.end());
}

TEST_F(UiFormsQt, UnseenButtonsTakeNeitherFocusNorEnter) {
    events.activate = [&] {
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_Space);
        waitFor(200);  // a click would arrive within this (a pressed button animates 100 ms)
        view.close();
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    for (QPushButton* button : form.cmdButton) EXPECT_FALSE(button->hasFocus());
}

// The user ends the window while the job waits inside its activation (connecting, say).
// The job's close from inside the query-unload handler (its shutdown) is absorbed.
TEST_F(UiFormsQt, UserClosingDuringANestedWaitReportsReasonZeroOnce) {
    struct Way {
        const char* name;
        std::function<void(frmSendEmail&)> close;
    };
    const Way ways[] = {
        {"close box", [](frmSendEmail& f) { pressCloseBox(f); }},
    };
    for (const Way& way : ways) {
        FakeEvents job;
        SendWindowQt window(job);
        bool waitEnded = false;
        job.activate = [&] {
            QTimer::singleShot(20, &window.form(), [&] { way.close(window.form()); });
            waitEnded = waitUntil([&] { return !window.isOpen(); });
        };
        job.queryUnload = [&](int reason) {
            if (reason == 0) window.close();  // shutting the job down closes the window
        };
        window.showModal();
        EXPECT_TRUE(waitEnded) << way.name;
        EXPECT_EQ(job.log, (Log{"load", "activate", "unload 0"})) << way.name;
        EXPECT_FALSE(window.form().isVisible()) << way.name;
    }
}

TEST_F(UiFormsQt, ActivationIsReportedOnceEvenAfterAMessageBox) {
    events.activate = [&] {
        QTimer::singleShot(20, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) box->button(QMessageBox::Ok)->click();
        });
        tansaku::ui::services().messageBox(
            {u"接続できませんでした！", u"メール送信", tansaku::ui::MessageIcon::Information});
        // The window is active again; a second activation would restart the job.
        waitFor(400);
        view.close();
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
}

TEST_F(UiFormsQt, ASecondDisplayLoadsAndActivatesAgain) {
    events.activate = [&] { view.close(); };
    view.showModal();
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1", "load", "activate", "unload 1"}));
}

TEST_F(UiFormsQt, PlacementCentresAndSitsAboveTheMiddle) {
    QPoint placedAt;
    QSize outer;
    QRect screen;
    events.load = [&] { view.placeOnScreen(); };
    events.activate = [&] {
        placedAt = form.frameGeometry().topLeft();
        outer = form.frameGeometry().size();
        screen = form.screen()->geometry();
        view.close();
    };
    view.showModal();
    ASSERT_FALSE(screen.isEmpty());
    const int top =
        static_cast<int>(std::lround(screen.height() * 0.85 / 2 - outer.height() / 2.0));
    const int left = static_cast<int>(std::lround(screen.width() / 2.0 - outer.width() / 2.0));
    EXPECT_EQ(placedAt, screen.topLeft() + QPoint(left, top));
    EXPECT_LT(placedAt.y() + outer.height() / 2, screen.center().y()) << "above the middle";
}

TEST(UiFormsFactory, CreatesTheFormThatTheServicesCanShow) {
    guiApp();
    FakeEvents events;
    {
        tansaku::ui::RecordingServices withDisplay(true);
        tansaku::ui::ScopedServices scope(withDisplay);
        auto view = hikyaku::createSendWindow(events);
        EXPECT_NE(dynamic_cast<SendWindowQt*>(view.get()), nullptr);
    }
    {
        tansaku::ui::RecordingServices headless(false);
        tansaku::ui::ScopedServices scope(headless);
        auto view = hikyaku::createSendWindow(events);
        EXPECT_NE(dynamic_cast<hikyaku::SendWindowTerminal*>(view.get()), nullptr);
    }
    // Without a replacement: a QApplication on the offscreen platform is a display.
    EXPECT_NE(dynamic_cast<SendWindowQt*>(hikyaku::createSendWindow(events).get()), nullptr);
}

// A window manager that keeps the window from becoming active (focus-stealing guards)
// must not keep a job from starting: the activation is reported shortly after display.
TEST_F(UiFormsQt, AWindowThatIsNeverActivatedStillReportsItsActivation) {
    struct SwallowActivation : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::WindowActivate;
        }
    } swallow;
    form.installEventFilter(&swallow);
    events.activate = [&] { view.close(); };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
}
