// SPDX-License-Identifier: MIT
// frmSetting, the Qt settings dialog, under the offscreen platform: every control with
// its caption, tool-tip and place, the tab order, Enter and Esc, the close box, the
// selection on focus, and the save and the about box as a user reaches them.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "base/window/native_window_qt.h"
#include "base/window/recording_services.h"
#include "settings/about_box_qt.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_qt.h"
#include "tests/settings/dialog_test_support.h"

using dialogtest::RecordingMainWindow;
using dialogtest::SettingsFolder;
using tansaku::frmSetting;
using tansaku::SettingsDialog;
using tansaku::SettingsDialogQt;

namespace {

// Drives the real settings dialog through its widgets and checks the result in the widgets, the
// recorded message boxes, the main window's updates and the bytes of a private settings file. Each
// fixture test starts from a fresh copy of that file. Those that need the dialog on screen hand a
// lambda to whileShown, which runs it inside the modal loop; the lambda has to close the dialog,
// and what the close left behind is checked afterwards. The layout and list tests work on the form
// without showing it. One test outside the fixture builds its own windows to check modality.
class SettingsDialogForm : public testing::Test {
  protected:
    // The members are already built when this runs, so the path set here can matter only to what
    // the dialog reads later, when it is shown. The view had to exist before the dialog that
    // refers to it, which is why the two are joined here by setEvents and not in a constructor.
    void SetUp() override {
        tansaku::IniFilePath = folder.copyFixture("dialog_load.ini").toStdU16String();
        original = folder.bytes();
        view.setEvents(dialog);
    }

    // Shows the dialog modally and runs `act` while it is up.
    void whileShown(const std::function<void()>& act) {
        // showModal blocks until the dialog closes, so act runs from a timer inside its loop. An
        // act that forgets to close the dialog costs 10 seconds, then the rescue unloads the form
        // and this expectation fails.
        EXPECT_FALSE(
            dialogtest::whileModal([this] { view.showModal(); }, act, [this] { form.unload(); }))
            << "the dialog stayed open";
    }

    QApplication& app = dialogtest::guiApp();  // before any widget
    // Members are destroyed in reverse order, so the view and dialog are gone before this puts the
    // global path and settings back for the next test.
    SettingsFolder folder;
    QByteArray original;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope{services};
    RecordingMainWindow mainWindow;
    int helpCalls = 0;
    std::vector<QWidget*> aboutParents;
    // Notes which widget asked for the about box, then opens the real one above it, so a test can
    // check both the parent handed over and the nested modal window.
    SettingsDialogQt view{nullptr, [this](QWidget* parent) {
                              aboutParents.push_back(parent);
                              tansaku::ShowAboutBox(tansaku::NativeWindowOf(parent), {});
                          }};
    // Holds on to the view and the main window double, so it must stay declared after both. The
    // help callback opens nothing; it only counts.
    SettingsDialog dialog{view, mainWindow, u"", [this] { ++helpCalls; }};
    frmSetting& form = view.form();
};

// Line edits and combo boxes fall through to an empty string, so their rows in the table carry an
// empty caption whatever the box contains.
QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

TEST_F(SettingsDialogForm, EveryControlHasItsCaptionToolTipAndPlace) {
    // Left, top and width are in twips and go through form.px before they are compared. They count
    // from the corner of the frame, as a Qt child's position does, so moving a whole frame leaves
    // the rows inside it unchanged.
    struct Row {
        QWidget* widget;
        const char* name;
        QString caption;
        QString tip;
        QWidget* frame;  // the frame the control sits in, or the dialog
        int left, top, width;
    };
    // The three cmdButton rows share one object name; their Index property, checked further down,
    // tells them apart.
    const Row rows[] = {
        {form.lblWindow, "lblWindow", "メール送信設定画面", "", &form, 90, 90, 1575},
        {form.frameSmtp, "frameSmtp", "SMTP情報", "", &form, 90, 360, 4455},
        {form.lblSmtpServer, "lblSmtpServer", "サーバ：", "", form.frameSmtp, 120, 270, 630},
        {form.txtSmtpServer, "txtSmtpServer", "",
         "SMTPサーバ名 or SMTPサーバIPアドレスを指定します", form.frameSmtp, 1500, 210, 2835},
        {form.lblSmtpPort, "lblSmtpPort", "ポート：", "", form.frameSmtp, 120, 480, 555},
        {form.txtSmtpPort, "txtSmtpPort", "", "SMTPサーバのポート番号を指定します", form.frameSmtp,
         1500, 480, 2835},
        {form.frameEmail, "frameEmail", "メール情報", "", &form, 90, 1320, 4485},
        {form.lblTo, "lblTo", "宛先アドレス：", "", form.frameEmail, 120, 270, 1050},
        {form.txtTo, "txtTo", "",
         "宛先メールアドレスを指定します。複数の宛先を指定する場合はセミコロン（;）で区切ります。",
         form.frameEmail, 1500, 240, 2835},
        {form.lblFrom, "lblFrom", "送信者アドレス：", "", form.frameEmail, 120, 540, 1230},
        {form.txtFrom, "txtFrom", "", "送信者メールアドレスを指定します", form.frameEmail, 1500,
         510, 2835},
        {form.lblSubject, "lblSubject", "件名：", "", form.frameEmail, 120, 810, 450},
        {form.txtSubject, "txtSubject", "", "メールの件名を指定します", form.frameEmail, 1500, 780,
         2835},
        {form.cmdButton[0], "cmdButton", "保存(&S)", "設定を保存", &form, 4680, 1590, 990},
        {form.cmdButton[1], "cmdButton", "ｷｬﾝｾﾙ(&C)", "キャンセル", &form, 4680, 2070, 990},
        {form.cmdButton[2], "cmdButton", "ﾊﾞｰｼﾞｮﾝ情報(&A)", "バージョン情報を表示", &form, 3180, 60,
         1380},
        {form.cmdHelp, "cmdHelp", "", "ヘルプを表示します", &form, 4920, 570, 495},
        // The secure-mail group below the classic controls.
        {form.frameSecurity, "frameSecurity", "接続の保護とログイン", "", &form, 90, 2580, 4485},
        {form.lblSecurity, "lblSecurity", "保護：", "", form.frameSecurity, 120, 270, 630},
        {form.cboSecurity, "cboSecurity", "",
         "サーバとの接続を暗号化する方法を選びます（ポート587はSTARTTLS、465はSSL/TLS）",
         form.frameSecurity, 1500, 210, 2835},
        {form.lblUser, "lblUser", "ユーザー名：", "", form.frameSecurity, 120, 540, 1050},
        {form.txtUser, "txtUser", "",
         "ログインするユーザー名を指定します。空欄ならログインしません（ログインには STARTTLS か "
         "SSL/TLS が必要です）",
         form.frameSecurity, 1500, 510, 2835},
        {form.lblPassword, "lblPassword", "パスワード：", "", form.frameSecurity, 120, 810, 1050},
        {form.txtPassword, "txtPassword", "",
         "ログインのパスワードです。設定ファイルではなくデスクトップのキーリングに保存します",
         form.frameSecurity, 1500, 780, 2835},
        // The form of the mail, below it.
        {form.frameFormat, "frameFormat", "メールの形式", "", &form, 90, 4200, 4485},
        {form.lblCharset, "lblCharset", "文字コード：", "", form.frameFormat, 120, 270, 1050},
        {form.cboCharset, "cboCharset", "",
         "ISO-2022-JPは従来の日本語のメールです。UTF-8は丸数字や絵文字、添付ファイルの名前も、"
         "そのままの形で相手に届きます",
         form.frameFormat, 1500, 210, 2835},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.widget->objectName(), row.name);
        EXPECT_EQ(textOf(row.widget), row.caption);
        EXPECT_EQ(row.widget->toolTip(), row.tip);
        // The parent has to be right for the next checks to mean anything, since x() and y() are
        // relative to it.
        EXPECT_EQ(row.widget->parentWidget(), row.frame);
        EXPECT_EQ(row.widget->x(), form.px(row.left));
        if (qobject_cast<QLabel*>(row.widget)) {
            EXPECT_GE(row.widget->width(), form.px(row.width));  // grown to a wider font
        } else {
            EXPECT_EQ(row.widget->width(), form.px(row.width));
        }
        // A one-line control may have grown about its middle to fit the font.
        EXPECT_LE(row.widget->y(), form.px(row.top));
        // The check above lets a control move up without limit; this one bounds it. The control
        // must still touch a strip 180 twips high at its nominal top, which is 12 pixels at 96 dpi
        // (180 * 96 / 1440).
        EXPECT_TRUE(row.widget->geometry().intersects(
            QRect(form.px(row.left), form.px(row.top), form.px(row.width), form.px(180))));
    }
    // Every caption fits its control in this desktop's font.
    for (const Row& row : rows) {
        if (row.caption.isEmpty() || qobject_cast<QGroupBox*>(row.widget)) continue;
        QString shown = row.caption;
        // The ampersand marks the Alt key and is not drawn: "保存(&S)" shows as "保存(S)", and the
        // width is measured on that.
        shown.remove(u'&');
        EXPECT_LE(row.widget->fontMetrics().horizontalAdvance(shown), row.widget->width())
            << row.name << " " << row.caption.toStdString();
    }
    // ... and no caption reaches into a text box.
    for (QLabel* label :
         {form.lblSmtpServer, form.lblSmtpPort, form.lblTo, form.lblFrom, form.lblSubject}) {
        // Labels from two frames are compared with one text box. That works because each x counts
        // from its own frame and the table puts the text boxes of both frames at the same left,
        // 1500.
        EXPECT_LT(label->geometry().right(), form.txtSmtpServer->x())
            << label->text().toStdString();
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form.cmdButton[i]->property("Index").toInt(), i);
    EXPECT_FALSE(form.cmdHelp->icon().isNull());

    // The client area keeps its proportions, grown down by the secure-mail group and the
    // form of the mail only, and every control lies inside it.
    EXPECT_EQ(form.size(), QSize(form.px(5760), form.px(2595 + 1635 + 630)));
    // 2595 - 15 is 2580, the group's top in the table. With the upper bound checked in the loop,
    // this pins the group just under the classic controls, neither overlapping them nor drifting
    // down.
    EXPECT_GE(form.frameSecurity->y(), form.px(2595) - form.px(15));
    EXPECT_EQ(form.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_GE(form.px(1440), 96);  // at least one inch per 1440 twips at 96 dpi
    for (const Row& row : rows) {
        // Controls in a frame report positions relative to it, so each is mapped to the form
        // before it is compared with the client area.
        const QRect place(row.widget->mapTo(&form, QPoint(0, 0)), row.widget->size());
        EXPECT_TRUE(form.rect().contains(place)) << row.name;
    }
}

TEST_F(SettingsDialogForm, TabOrderIsTheFiveBoxesThenSaveCancelVersionHelpThenTheGroup) {
    std::vector<QWidget*> expected = {
        form.txtSmtpServer, form.txtSmtpPort,  form.txtTo,        form.txtFrom, form.txtSubject,
        form.cmdButton[0],  form.cmdButton[1], form.cmdButton[2], form.cmdHelp, form.cboSecurity,
        form.txtUser,       form.txtPassword,  form.cboCharset};
    std::vector<QWidget*> order;
    QWidget* widget = form.txtSmtpServer;
    // Qt's focus chain is a ring, so the walk ends on coming back to the first box. The limit of
    // 20 stops it if the chain never returns there; the order then differs from the 13 expected
    // and the test fails.
    do {
        // The chain also links widgets that Tab passes over, such as labels and frames, so those
        // without the tab policy are left out.
        if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != form.txtSmtpServer && order.size() < 20);
    EXPECT_EQ(order, expected);
    for (QPushButton* button : form.cmdButton) {
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in a
        // text box would then press one.
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST_F(SettingsDialogForm, LoadFillsTheBoxesFromTheFileAndSaveClosesTheDialog) {
    bool checked = false;
    whileShown([&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowTitle(), "設定 - Tansaku");
        EXPECT_EQ(form.txtSmtpServer->text(), "mail.example.jp");
        EXPECT_EQ(form.txtSmtpPort->text(), "587");
        EXPECT_EQ(form.txtFrom->text(), "taro@example.jp");
        EXPECT_EQ(form.txtTo->text(), "hanako@example.jp;jiro@example.jp");
        EXPECT_EQ(form.txtSubject->text(), "月次報告（ＰＣ情報）");
        // The blanks around the number are there to be trimmed: both the main window and the file
        // must end up with "2525".
        form.txtSmtpPort->setText(" 2525 ");
        // A successful save closes the dialog, so this act needs no unload.
        QTest::mouseClick(form.cmdButton[0], Qt::LeftButton);
        // Shows that the act ran to its end; without it, expectations in a lambda that was never
        // called would pass unnoticed.
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form.isVisible());
    // An assertion and not an expectation, because the next line indexes the first box.
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), "設定が変更されました！");
    ASSERT_EQ(mainWindow.updates.size(), 1u);
    EXPECT_EQ(mainWindow.updates[0].SmtpPort, u"2525");
    EXPECT_EQ(mainWindow.updates[0].Subject, u"月次報告（ＰＣ情報）");
    EXPECT_TRUE(folder.bytes().contains("SmtpPort=2525\r\n"));
}

TEST_F(SettingsDialogForm, EnterAndEscPressNothingTheCloseBoxIsCancel) {
    bool stayedOpen = false;
    whileShown([&] {
        form.txtSmtpServer->setText("edited.example.jp");
        // With a blank sender, a save set off by one of the keys would put up a message box, so
        // the empty list of boxes below also rules out an attempted save.
        form.txtFrom->clear();  // Save would complain about it
        QWidget* targets[] = {form.txtSmtpServer,
                              form.txtSubject,
                              form.cmdButton[0],
                              form.cmdButton[1],
                              form.cmdButton[2],
                              form.cmdHelp,
                              &form};
        // Seven targets with three keys each make 21 key presses. The buttons are among them
        // because a button could react to Enter by itself.
        for (QWidget* target : targets) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
            }
        }
        // Lets a close that was merely queued by a key take effect before the dialog is judged to
        // be still open.
        QApplication::processEvents();
        stayedOpen = form.isVisible() && form.isOpen();
        // The window manager's close request (close box, Alt+F4).
        QCloseEvent request;
        QApplication::sendEvent(&form, &request);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(helpCalls, 0);
    EXPECT_TRUE(aboutParents.empty());
    EXPECT_TRUE(mainWindow.updates.empty());
    EXPECT_EQ(folder.bytes(), original);
}

TEST_F(SettingsDialogForm, CancelButtonClosesWithoutSaving) {
    whileShown([&] {
        form.activateWindow();
        // Alt shortcuts are matched only in the active window, so the key press below would be
        // lost if it came earlier.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Gives Cancel an edit to discard; with nothing changed, an unchanged file would prove
        // little.
        form.txtSubject->setText("変えた件名");
        // The C comes from the ampersand in the caption "ｷｬﾝｾﾙ(&C)". If the shortcut did nothing,
        // the dialog would stay up until the 10-second rescue and the test would fail.
        QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    });
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(mainWindow.updates.empty());
    EXPECT_EQ(folder.bytes(), original);
}

TEST_F(SettingsDialogForm, ABoxThatReceivesTheFocusSelectsItsWholeText) {
    whileShown([&] {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QApplication::processEvents();
        // The first box has the focus when the dialog opens, its text selected.
        EXPECT_EQ(QApplication::focusWidget(), form.txtSmtpServer);
        EXPECT_EQ(form.txtSmtpServer->selectedText(), "mail.example.jp");

        // By Tab, by Shift+Tab and by a click in the middle of the text.
        QTest::keyClick(form.txtSmtpServer, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.txtSmtpPort);
        EXPECT_EQ(form.txtSmtpPort->selectedText(), "587");

        QTest::keyClick(form.txtSmtpPort, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.txtSmtpServer);
        EXPECT_EQ(form.txtSmtpServer->selectedText(), "mail.example.jp");

        // The hardest of the three ways in: a plain QLineEdit selects its text on Tab by itself,
        // but a click just places the cursor and clears the selection.
        QTest::mouseClick(form.txtSubject, Qt::LeftButton, {}, form.txtSubject->rect().center());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.txtSubject);
        EXPECT_EQ(form.txtSubject->selectedText(), "月次報告（ＰＣ情報）");

        // Typing replaces the whole text; an empty box has an empty selection.
        QTest::keyClicks(form.txtSubject, "new");
        EXPECT_EQ(form.txtSubject->text(), "new");
        form.txtTo->clear();
        QTest::mouseClick(form.txtTo, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(form.txtTo->selectedText(), "");

        // Coming back from a context menu or another window is no move into the box: the
        // user's own selection stays.
        form.txtFrom->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        for (const Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
            form.txtFrom->setSelection(1, 3);
            // Made by hand because the box already has the focus, so setFocus would bring about no
            // new focus event.
            QFocusEvent back(QEvent::FocusIn, reason);
            QApplication::sendEvent(form.txtFrom, &back);
            QApplication::processEvents();
            EXPECT_EQ(form.txtFrom->selectedText(), "aro") << reason;
        }
        form.unload();
    });
}

TEST_F(SettingsDialogForm, VersionButtonOpensTheAboutBoxAboveTheDialogWhichKeepsItsEdits) {
    bool aboutWasUp = false;
    whileShown([&] {
        form.txtSmtpServer->setText("kept.example.jp");
        // Must be queued before the click, which does not return until the about box has closed.
        // The timer fires inside the about box's own loop and presses OK there.
        QTimer::singleShot(0, [&] {
            auto* about = dialogtest::activeModal<tansaku::frmAbout>();
            aboutWasUp = about != nullptr && about->isVisible() && about->parentWidget() == &form;
            if (about) QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(form.cmdButton[2], Qt::LeftButton);  // returns when the box closed
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.txtSmtpServer->text(), "kept.example.jp");

        QTest::mouseClick(form.cmdHelp, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        form.unload();
    });
    EXPECT_TRUE(aboutWasUp);
    // Exactly one request, with the settings form as the parent, so the about box opened above the
    // dialog and not beside it.
    EXPECT_EQ(aboutParents, std::vector<QWidget*>{&form});
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(folder.bytes(), original);
}

TEST_F(SettingsDialogForm, BlankFieldGetsTheFocusAndTheDialogStaysOpen) {
    whileShown([&] {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Blanks alone count as an empty field, so the save is refused although the box holds
        // text.
        form.txtTo->setText("   ");
        // Moves the focus away first; finding it in the recipient box afterwards then shows that
        // the refused save put it there.
        form.txtSubject->setFocus();
        QTest::mouseClick(form.cmdButton[0], Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form.txtTo);
        // The focus set by the dialog selects the text too, so the user can type over the blanks
        // at once.
        EXPECT_EQ(form.txtTo->selectedText(), "   ");
        form.unload();
    });
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text),
              "宛先アドレスを指定してください。");
    EXPECT_EQ(folder.bytes(), original);
}

// The boxes take what the main window's take (Qt's own default stops at 32,767), and a
// value too long for the file is refused with its box, the focus in it.
TEST_F(SettingsDialogForm, BoxesTakeAMillionCharactersAndALongValueIsRefusedInItsBox) {
    // The password box is not part of this check.
    for (QLineEdit* box : {form.txtSmtpServer, form.txtSmtpPort, form.txtFrom, form.txtTo,
                           form.txtSubject, form.txtUser}) {
        EXPECT_EQ(box->maxLength(), tansaku::MailFieldLength) << box->objectName().toStdString();
    }
    EXPECT_EQ(tansaku::MailFieldLength, 1048576);
    // Longer than Qt's default of 32,767, which would cut the text short, and far longer than the
    // 254 bytes the file takes. One value therefore tests both limits.
    const QString pasted(40000, u'b');
    whileShown([&] {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        form.txtTo->setFocus();
        form.txtTo->selectAll();
        // Replaces the selection, so the box ends up with exactly the pasted text and none of the
        // old address.
        form.txtTo->insert(pasted);  // as a paste does
        EXPECT_EQ(form.txtTo->text(), pasted);
        form.txtSubject->setFocus();
        QTest::mouseClick(form.cmdButton[0], Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form.txtTo);
        form.unload();
    });
    ASSERT_EQ(services.boxes.size(), 1u);
    // The message names the field by its caption and gives the limit twice: 254 bytes, or 127
    // full-width characters of two bytes each.
    EXPECT_EQ(
        QString::fromStdU16String(services.boxes[0].text),
        "「宛先アドレス」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 文字）までです。");
    EXPECT_EQ(folder.bytes(), original);
}

}  // namespace

// While the dialog is up, the main window under it takes no input, but a window opened from
// it that is not its child (the help window) does: the dialog is modal to its own window.
TEST(SettingsDialogModality, BlocksTheMainWindowButNotTheHelpWindow) {
    dialogtest::guiApp();
    SettingsFolder folder;
    tansaku::IniFilePath = folder.copyFixture("dialog_load.ini").toStdU16String();
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    RecordingMainWindow fields;

    // A plain button plays the main window, so input that gets through to it is counted as a
    // click.
    QPushButton mainWindow("main");
    mainWindow.setGeometry(10, 10, 200, 100);
    mainWindow.show();
    int mainClicks = 0;
    QObject::connect(&mainWindow, &QPushButton::clicked, [&] { ++mainClicks; });
    // Declared out here so that the window made in the help callback outlives the callback and can
    // still be clicked. It gets no parent, which keeps it out of the main window's family.
    std::unique_ptr<QPushButton> help;
    int helpClicks = 0;

    // The parent is what the modality hangs on: the dialog blocks this window, while the
    // parentless help window stays usable.
    SettingsDialogQt view(&mainWindow, nullptr);
    SettingsDialog dialog(view, fields, u"", [&] {
        help = std::make_unique<QPushButton>("help");
        help->setGeometry(300, 300, 200, 100);
        help->show();
        QObject::connect(help.get(), &QPushButton::clicked, [&] { ++helpClicks; });
    });
    view.setEvents(dialog);
    frmSetting& form = view.form();

    // Clicks as the window system delivers them, where a blocked window is refused.
    auto click = [](QWidget* widget) {
        // Goes through the native window, so Qt applies its modal blocking. The widget overload of
        // mouseClick hands the event straight to the widget and would count even on a blocked
        // window. The widget must have been shown, or it has no window handle.
        QTest::mouseClick(widget->windowHandle(), Qt::LeftButton, {}, widget->rect().center());
        QApplication::processEvents();
    };
    EXPECT_FALSE(dialogtest::whileModal([&] { view.showModal(); },
                                        [&] {
                                            QTest::mouseClick(form.cmdHelp, Qt::LeftButton);
                                            // A failed assertion leaves just this lambda, with the
                                            // dialog still open; the rescue then closes it after
                                            // 10 seconds.
                                            ASSERT_TRUE(help);
                                            click(help.get());
                                            click(&mainWindow);
                                            EXPECT_TRUE(form.isVisible());
                                            form.unload();
                                        },
                                        [&] { form.unload(); }));
    EXPECT_EQ(helpClicks, 1);
    EXPECT_EQ(mainClicks, 0);
    // The same click now arrives, which shows that the zero above came from the modal dialog and
    // not from a click that misses its target.
    click(&mainWindow);  // once the dialog has closed
    EXPECT_EQ(mainClicks, 1);
}

TEST_F(SettingsDialogForm, WithoutASecretStoreTheGroupSaysSoAndThePasswordBoxIsOff) {
    // This dialog was made without a store.
    whileShown([&] {
        EXPECT_TRUE(form.lblSecretStore->isVisible());
        EXPECT_EQ(form.lblSecretStore->text().toStdU16String(), tansaku::NoSecretStoreNote);
        // The whole note shows, inside its group.
        QLabel* note = form.lblSecretStore;
        // heightForWidth gives the height the wrapped text needs at its present width, so a
        // smaller label would cut off the last lines.
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        EXPECT_LE(note->geometry().bottom(), form.frameSecurity->height());
        EXPECT_FALSE(form.txtPassword->isEnabled());
        // The item's data is the mode as a keyword, separate from the text the list shows to the
        // user.
        EXPECT_EQ(form.cboSecurity->currentData().toString(), "none");
        form.cmdButton[1]->click();
    });
}

TEST_F(SettingsDialogForm, TheSecurityListOffersTheThreeModesAndKeepsAnUnknownOne) {
    ASSERT_EQ(form.cboSecurity->count(), 3);
    const char* modes[] = {"none", "starttls", "tls"};
    // The order of the list is fixed here as well as its content.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form.cboSecurity->itemData(i).toString(), modes[i]);
    view.setSecurityMode(u"tls");
    EXPECT_EQ(view.securityMode(), u"tls");
    // "ssl" is none of the three modes. It has to come back unchanged and be visible in the list,
    // not fall back to a mode the user did not choose.
    view.setSecurityMode(u"ssl");
    EXPECT_EQ(view.securityMode(), u"ssl");
    EXPECT_TRUE(form.cboSecurity->currentText().contains("ssl"));
    // The dialog was made without a store, so the password box is off until the view is told
    // otherwise.
    view.setSecretStoreAvailable(true);
    view.setPassword(tansaku::SecretText(u"hiraku-goma"));
    EXPECT_TRUE(form.txtPassword->isEnabled());
    EXPECT_EQ(view.password().text(), u"hiraku-goma");
    // displayText is what the box paints, which in password mode is mask characters; the real text
    // is still returned by the view.
    EXPECT_NE(form.txtPassword->displayText(), "hiraku-goma");
}
