// SPDX-License-Identifier: MIT
// The main window's Qt view under the offscreen platform: its controls, elided values,
// the mail boxes' focus by Tab, Shift+Tab and click, the menu with the help window, and
// a send from the button to a real SMTP server (aiosmtpd on 127.0.0.1).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/frm_system/mail_component.h"
#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_qt.h"
#include "app/help/help_system.h"
#include "app/help/help_window.h"
#include "app/panel/pc_info_report.h"
#include "settings/about_box_qt.h"
#include "settings/settings_file.h"
#include "tests/app/fixture_machine.h"
#include "tests/support/qt_app_environment.h"

// Runs the main window as a user would meet it, against fixed machine data instead of the real PC.
// The fixture builds a window from injected parts and global mail settings, a test shows it,
// drives it with synthetic input or menu actions, and then reads the widgets back. Settings, the
// component search and the help path are set before the step that uses them, because the window
// picks them up when it is shown or when the action runs. Registering the environment at namespace
// scope puts it in place before any test starts; googletest owns the object and deletes it.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QApplication>);

namespace fs = std::filesystem;
using namespace tansaku;
using panel::Label;

namespace {

// Holds what the window's parts refer to. The lambdas given to the window capture this fixture, so
// the window must not outlive machine, search or programEnds; TearDown destroys it while they
// still exist.
class AppWindowQt : public ::testing::Test {
  protected:
    // Builds the window but does not show it. Tests that need other mail settings, such as an
    // empty To, overwrite MailSettings between this call and Show, and the boxes then hold the new
    // values.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        MailSettings = {u"smtp.example.jp", u"25", u"taro@example.jp", u"hanako@example.jp",
                        u"PC情報"};
        SystemWindow::Parts parts;
        parts.makeSystem = [this] { return testapp::systemOf(machine); };
        // One fixed drive makes the list predictable: the frame test formats the same figures with
        // DriveListText and expects the identical text.
        parts.readDrives = [] {
            return std::vector<DriveInfo>{{u"/", 3, u"", u"ext4", 20'000'000'000.0, 1'025.0}};
        };
        // search is read through the fixture when the component is asked for, not copied here, so
        // a test can still point it at another library after SetUp.
        parts.makeComponent = [this](std::u16string& error) {
            return CreateSendEmailComponent(search, error);
        };
        // Counts instead of ending the process, so a test can check that closing the window asked
        // for the end exactly once.
        parts.endProgram = [this] { ++programEnds; };
        // The view is made through a factory because it needs the window's event interface, which
        // exists only once the window is being constructed.
        window = std::make_unique<SystemWindow>(
            [](SystemWindowEvents& events) { return std::make_unique<SystemWindowQt>(events); },
            std::move(parts));
    }
    // Help is told to quit before the main window goes, as it is a top-level window that a test
    // may have left open. The settings are global and are cleared so they don't leak into the next
    // test, and events still queued run here rather than there.
    void TearDown() override {
        HelpQuit();
        window.reset();
        MailSettings = {};
        QCoreApplication::processEvents();
    }

    // The cast holds because the factory in SetUp makes a SystemWindowQt and nothing else.
    frmSystem& form() { return static_cast<SystemWindowQt&>(window->view()).form(); }
    template <typename T>
    T* child(const char* name) {
        // Finds a control by its object name anywhere below the form. The result is null when the
        // name is absent or the control is not a T, so a wrong type fails like a missing control.
        return form().findChild<T*>(QString::fromLatin1(name));
    }
    // The enum value is the index, so mailBoxes must stay in the order of MailField.
    MailTextBox* box(MailField field) { return form().mailBoxes[static_cast<std::size_t>(field)]; }
    QString path(const QString& name) const { return temp.filePath(name); }
    void write(const QString& name, const QByteArray& content) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Keyboard focus goes only to a widget of the active window. Tests that check hasFocus or drag
    // with the mouse start here; the others only need Show.
    void showActive() {
        window->Show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }

    QTemporaryDir temp;
    testapp::FixtureMachine machine;
    ComponentSearch search;
    int programEnds = 0;
    std::unique_ptr<SystemWindow> window;
};

// All captions share the object name lblTitle and differ only by their Index property. Sorting by
// it gives a fixed order that does not depend on how the widgets were created or laid out.
QStringList captions(QWidget& form) {
    QList<QLabel*> titles;
    for (QLabel* label : form.findChildren<QLabel*>(QStringLiteral("lblTitle")))
        titles.push_back(label);
    // Index is compared as a number; compared as text, 10 would come before 2.
    std::sort(titles.begin(), titles.end(), [](QLabel* a, QLabel* b) {
        return a->property("Index").toInt() < b->property("Index").toInt();
    });
    QStringList texts;
    for (QLabel* label : titles) texts << label->text();
    return texts;
}

}  // namespace

TEST_F(AppWindowQt, TheFrameHoldsEveryCaptionValueAndTip) {
    window->Show();
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Tansaku"));
    const std::pair<const char*, const char*> frames[] = {{"Frame1", "ドライブ情報："},
                                                          {"Frame2", "システム情報"},
                                                          {"Frame3", "起動情報"},
                                                          {"Frame4", "ネットワーク情報"},
                                                          {"Frame5", "メール送信"}};
    for (const auto& [name, title] : frames) {
        QGroupBox* frame = child<QGroupBox>(name);
        ASSERT_TRUE(frame) << name;
        EXPECT_EQ(frame->title(), QString::fromUtf8(title));
    }
    // The position in this list is the caption's rank by Index, so adding or renumbering a caption
    // shifts what follows and the list must change with it.
    EXPECT_EQ(captions(form()), QStringList({"コンピュータ名：",
                                             "OS／バージョン：",
                                             "プロセッサのタイプ／数：",
                                             "物理メモリの全容量：",
                                             "プロセッサのレベル：",
                                             "プロセッサのリビジョン：",
                                             "Windowsディレクトリ：",
                                             "Systemディレクトリ：",
                                             "Temporaryディレクトリ：",
                                             "キーボードタイプ：",
                                             "Functionキーの数：",
                                             "画面サイズ：",
                                             "ネットワークアダプタ：",
                                             "MACアドレス：",
                                             "IPアドレス：",
                                             "サブネットマスク：",
                                             "デフォルトゲートウェイ：",
                                             "DNSサーバー：",
                                             "ホスト名：",
                                             "ドメイン名：",
                                             "WINSサーバー：",
                                             "DHCPサーバー：",
                                             "リース取得日：",
                                             "リース期限：",
                                             "ユーザ名：",
                                             "参加ネットワーク：",
                                             "稼動時間：",
                                             "使用中のメモリ：",
                                             "物理メモリ：",
                                             "ページファイル：",
                                             "仮想メモリ：",
                                             "通常使うプリンタ：",
                                             "SMTPサーバー：",
                                             "ポート：",
                                             "宛先：",
                                             "送信者：",
                                             "件名："}));
    // Every value label carries its control name and shows its text (selecting one with the
    // mouse: AValueIsSelectedWithTheMouseAndLooksTheSameOnceSelectable).
    for (std::size_t i = 0; i < panel::LabelCount; ++i) {
        // Walks the whole Label enum, so a label added there without a control of the same name
        // fails here. fullText is compared, not text, because a value may be showing shortened.
        const auto label = static_cast<Label>(i);
        const QString name = QString::fromStdU16String(std::u16string(panel::LabelName(label)));
        auto* value = form().findChild<ValueLabel*>(name);
        ASSERT_TRUE(value) << name.toStdString();
        EXPECT_EQ(value->fullText().toStdU16String(), window->view().label(label));
    }
    EXPECT_EQ(child<ValueLabel>("lblComputerName")->text(), QStringLiteral("pc01"));
    EXPECT_EQ(child<ValueLabel>("lblNetworkPrimaryWINSAddress")->toolTip(),
              QStringLiteral("プライマリWINSサーバー"));
    EXPECT_EQ(child<ValueLabel>("lblNetworkSecondaryWINSAddress")->toolTip(),
              QStringLiteral("セカンダリWINSサーバー"));
    EXPECT_TRUE(child<QPlainTextEdit>("txtDrive")->toPlainText().startsWith("Disk /\n"));
    EXPECT_EQ(window->view().driveText(), DriveListText({{u"/", 3, u"", u"ext4", 2e10, 1025}}));

    const std::pair<const char*, const char*> tips[] = {
        {"txtSmtpServer", "SMTPサーバー名もしくはIPアドレスを指定します"},
        {"txtSmtpPort", "SMTPサーバーポート番号を指定します"},
        {"txtSmtpTo", "複数の宛先を指定する場合はセミコロン（;）で区切ります"},
        {"txtSmtpFrom", "送信者メールアドレスを指定します"},
        {"txtSmtpSubject", "メールの件名を指定します"}};
    for (const auto& [name, tip] : tips) {
        auto* edit = child<MailTextBox>(name);
        ASSERT_TRUE(edit) << name;
        EXPECT_EQ(edit->toolTip(), QString::fromUtf8(tip));
    }
    EXPECT_EQ(box(MailField::SmtpSubject)->text(), QStringLiteral("PC情報"));
    EXPECT_EQ(form().cmdButton[0]->text(), QStringLiteral("送信(&S)"));
    EXPECT_EQ(form().cmdButton[0]->toolTip(), QStringLiteral("PC情報をメールで送信します"));
    EXPECT_EQ(form().cmdButton[1]->toolTip(), QStringLiteral("「メール送信」情報を編集します"));
    EXPECT_FALSE(form().cmdButton[0]->icon().isNull());
    EXPECT_FALSE(form().cmdButton[1]->icon().isNull());
    // The settings button sits left of the send button, both right of the port's left edge.
    const QPoint settingsAt = form().cmdButton[1]->mapTo(&form(), QPoint());
    // mapTo turns each corner into form coordinates, which makes positions comparable whatever
    // parent a control has.
    const QPoint sendAt = form().cmdButton[0]->mapTo(&form(), QPoint());
    EXPECT_LT(settingsAt.x(), sendAt.x());
    EXPECT_GT(sendAt.y(), box(MailField::SmtpPort)->mapTo(&form(), QPoint()).y());

    QMenu* menu = child<QMenu>("mnuFile");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    // The separator counts as an action, so the indexes are 0 for exit, 2 for help and 3 for the
    // about box. Other tests trigger the entries by these numbers.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("終了(&X)"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("ﾍﾙﾌﾟ(&H)..."));
    EXPECT_EQ(items[3]->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."));

    EXPECT_EQ(form().StatusPanel1->text(), QStringLiteral("PCの情報を表示しました。"));
    EXPECT_EQ(form().StatusPanel2->text(),
              QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The text must parse first: an invalid time would differ from any valid one and let the tick
    // check pass for nothing. The wait of 1.2 seconds is longer than one second, so a running
    // clock must show another value by then.
    const QTime shown = QTime::fromString(form().StatusPanel3->text(), QStringLiteral("H:mm:ss"));
    ASSERT_TRUE(shown.isValid()) << form().StatusPanel3->text().toStdString();
    // The clock ticks.
    QTest::qWait(1'200);
    EXPECT_NE(QTime::fromString(form().StatusPanel3->text(), QStringLiteral("H:mm:ss")), shown);
}

TEST_F(AppWindowQt, AValueIsSelectedWithTheMouseAndLooksTheSameOnceSelectable) {
    showActive();
    // A drag across a value the mouse had not been over selects it.
    auto* name = child<ValueLabel>("lblComputerName");
    const int middle = name->height() / 2;
    // The press is the first mouse event the label gets, with no enter event sent by the test.
    // From x = 0 to the last pixel at half height the drag spans the whole text, hence all of
    // "pc01".
    QTest::mousePress(name, Qt::LeftButton, {}, QPoint(0, middle));
    QTest::mouseMove(name, QPoint(name->width() - 1, middle));
    QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(name->width() - 1, middle));
    EXPECT_EQ(name->selectedText(), QStringLiteral("pc01"));
    EXPECT_EQ(name->cursor().shape(), Qt::IBeamCursor);
    // A value draws the same before the mouse came and after (when it can be selected).
    for (const char* label : {"lblOperatingSystem", "lblNetworkAdapter", "lblAvailPhys"}) {
        auto* value = child<ValueLabel>(label);
        // The image is taken before the enter event, which switches on selection by mouse.
        // Comparing the two grabs pixel by pixel shows any shift in margin, font or elision that
        // the switch would cause.
        const QImage before = value->grab().toImage();
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), value->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(value, &enter);
        EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse) << label;
        EXPECT_EQ(value->grab().toImage(), before) << label;
    }
}

// The window's first paint has its final layout: nothing is laid out or painted again
// after it until something changes (the clock ticks in the status bar only).
TEST_F(AppWindowQt, TheFirstPaintIsTheLastUntilSomethingChanges) {
    // Installed on the application object, this filter sees the events of all widgets and picks
    // the panel's by object name. It only counts, and returns false so that each event still
    // reaches its target.
    struct Watch final : QObject {
        int panelPaints = 0;
        QStringList laidOutAfter;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!watched->isWidgetType()) return false;
            const bool inPanel = watched->objectName() == QStringLiteral("Panel") ||
                                 watched->objectName() == QStringLiteral("PanelScroll") ||
                                 watched->objectName() == QStringLiteral("txtDrive");
            if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("Panel"))
                ++panelPaints;
            // Layout requests before the first paint are part of building the window and are
            // ignored; only those that come once the panel has been painted are recorded.
            if (event->type() == QEvent::LayoutRequest && panelPaints > 0 && inPanel)
                laidOutAfter << watched->objectName();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    // Gives a late layout or a second paint time to happen; without the wait the count would be
    // taken right after the first exposure.
    QTest::qWait(300);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(watch.panelPaints, 1);
    // Joining the names makes a failure print which widgets were laid out again.
    EXPECT_EQ(watch.laidOutAfter.join(u' ').toStdString(), "");
}

TEST_F(AppWindowQt, AValueTooLongIsElidedWithItsFullTextInTheTip) {
    window->Show();
    const std::u16string longText =
        u"Realtek Semiconductor Co., Ltd. RTL8111/8168/8411 PCI Express "
        u"Gigabit Ethernet Controller (rev 15) with a very long name";
    window->view().setLabel(Label::NetworkAdapter, longText);
    auto* value = child<ValueLabel>("lblNetworkAdapter");
    // At 120 pixels the long text cannot fit. text() then returns the shortened form, while the
    // tip, the view's label() and the copied text must still give the whole string.
    value->resize(120, value->height());
    EXPECT_TRUE(value->elided());
    EXPECT_NE(value->text().toStdU16String(), longText);
    EXPECT_EQ(value->toolTip().toStdU16String(), longText);
    EXPECT_EQ(window->view().label(Label::NetworkAdapter), longText);
    value->copyFullText();  // the shortened value's "コピー"
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), longText);
    // Wide enough for the whole text again: the shortening must be undone from the stored full
    // text, and the tip goes empty because this label has none of its own.
    value->resize(4'000, value->height());
    EXPECT_FALSE(value->elided());
    EXPECT_EQ(value->text().toStdU16String(), longText);
    EXPECT_TRUE(value->toolTip().isEmpty());
    // A label with a tip of its own keeps it and adds the full text.
    auto* wins = child<ValueLabel>("lblNetworkPrimaryWINSAddress");
    // 200 digits in 60 pixels force the shortening. The expected tip is the label's own text, a
    // line break, then the full value.
    wins->setFullText(QString(200, u'9'));
    wins->resize(60, wins->height());
    EXPECT_EQ(wins->toolTip(), QStringLiteral("プライマリWINSサーバー\n") + QString(200, u'9'));
}

// The values that show shortened, or narrower than their whole text needs.
QStringList cutShort(frmSystem& form) {
    QStringList cut;
    for (ValueLabel* value : form.values) {
        // The second condition finds values that are clipped without being elided. It applies to
        // visible labels only, while an elided one counts even when hidden.
        if (value->elided() || (value->isVisible() && value->width() < value->sizeHint().width()))
            cut << value->objectName();
    }
    return cut;
}

TEST_F(AppWindowQt, AfterTheLoadEveryValueIsReadableOnTheScreen) {
    window->Show();
    QCoreApplication::processEvents();
    // The offscreen screen is 800 x 600: the frames go one under the other and the panel
    // scrolls rather than cut a value short.
    const QRect screen = form().screen()->availableGeometry();
    // A precondition for the checks below: on a larger screen the frames could fit in two columns,
    // and the one-column and scroll bar checks would fail for the wrong reason.
    EXPECT_LE(screen.width(), 800);
    EXPECT_EQ(cutShort(form()), QStringList());
    EXPECT_LE(form().frameGeometry().width(), screen.width());
    EXPECT_LE(form().frameGeometry().height(), screen.height());
    EXPECT_TRUE(form().oneColumn());
    EXPECT_TRUE(form().panelScroll()->verticalScrollBar()->isVisible());
    EXPECT_GE(form().width(), 671);
    EXPECT_GE(form().height(), 500);
    // Centred on the screen.
    EXPECT_NEAR(form().frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(form().frameGeometry().center().y(), screen.center().y(), 2);
}

TEST_F(AppWindowQt, TheFramesTakeTwoColumnsWhereTheyFitAndOneWhereTheyDoNot) {
    window->Show();
    QCoreApplication::processEvents();
    auto* system = child<QGroupBox>("Frame2");
    auto* drives = child<QGroupBox>("Frame1");
    // Wide, narrow, wide again: the third case proves that the layout also returns to two columns,
    // not only that it can leave them.
    const struct {
        QSize size;
        bool oneColumn;
    } cases[] = {{{2000, 1200}, false}, {{640, 480}, true}, {{2000, 1200}, false}};
    for (const auto& c : cases) {
        // The resize can leave layout work in the event queue, so positions are read only after
        // the events have been processed.
        form().resize(c.size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(c.size.width());
        EXPECT_EQ(form().oneColumn(), c.oneColumn);
        EXPECT_EQ(cutShort(form()), QStringList());
        // The drive list beside the system frame, or under it.
        if (c.oneColumn) {
            EXPECT_GT(drives->y(), system->y());
        } else {
            EXPECT_EQ(drives->y(), system->y());
            EXPECT_GT(drives->x(), system->x());
        }
    }
}

TEST_F(AppWindowQt, MailBoxesSelectTheirWholeTextOnFocus) {
    // Set before the window is shown, so the To box starts empty and the Tab test meets a box with
    // nothing to select.
    MailSettings.To = u"";
    showActive();
    MailTextBox* server = box(MailField::SmtpServer);
    MailTextBox* port = box(MailField::SmtpPort);
    // Puts the focus on a known box; the Tab and Backtab keys that follow then test the tab order
    // as well as the selection.
    server->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(server, Qt::Key_Tab);
    ASSERT_TRUE(port->hasFocus());
    EXPECT_EQ(port->selectedText(), QStringLiteral("25"));
    QTest::keyClick(port, Qt::Key_Tab);  // 宛先 is empty: an empty selection
    ASSERT_TRUE(box(MailField::SmtpTo)->hasFocus());
    EXPECT_FALSE(box(MailField::SmtpTo)->hasSelectedText());
    QTest::keyClick(box(MailField::SmtpTo), Qt::Key_Backtab);
    ASSERT_TRUE(port->hasFocus());
    EXPECT_EQ(port->selectedText(), QStringLiteral("25"));

    // A click selects too, and typing replaces the whole text.
    MailTextBox* subject = box(MailField::SmtpSubject);
    // A plain click in a line edit places the cursor and leaves no selection. The check comes
    // after the queued events have run, so it sees the state the user would be left with.
    QTest::mouseClick(subject, Qt::LeftButton, {}, QPoint(5, subject->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(subject->hasFocus());
    EXPECT_EQ(subject->selectedText(), QStringLiteral("PC情報"));
    QTest::keyClicks(subject, QStringLiteral("report"));
    EXPECT_EQ(subject->text(), QStringLiteral("report"));

    // Coming back from a context menu keeps the user's own selection.
    subject->setSelection(1, 2);
    // setSelection(1, 2) on "report" marks two characters from index 1, "ep". A focus event with
    // the popup reason must leave that alone, where Tab or a click would select all six.
    QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(subject, &back);
    EXPECT_EQ(subject->selectedText(), QStringLiteral("ep"));

    // More than 65,000 characters: the first 65,000 are selected.
    MailTextBox* from = box(MailField::SmtpFrom);
    // A QLineEdit holds 32,767 characters by default and cuts off the rest. The size check
    // confirms that the box took all 70,000, without which the 65,000 limit could not be observed.
    from->setText(QString(70'000, u'a'));
    ASSERT_EQ(from->text().size(), 70'000);
    subject->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(subject, Qt::Key_Backtab);
    ASSERT_TRUE(from->hasFocus());
    EXPECT_EQ(from->selectionStart(), 0);
    // Of the 70,000 characters the last 5,000 stay unselected.
    EXPECT_EQ(from->selectedText().size(), 65'000);
}

TEST_F(AppWindowQt, HelpOpensRaisesShowsLinkedPagesAndQuitsWithTheWindow) {
    write("index.html",
          "<html><head><title>目次</title></head><body>"
          "<a href=\"usage.html\">使い方</a> <a href=\"gone.html\">x</a></body></html>");
    write("usage.html", "<html><head><title>使い方</title></head><body>本文</body></html>");
    // The path is shared by the whole program and TearDown does not reset it, so a test that opens
    // help sets it first.
    HelpFilePath() = path("index.html").toStdU16String();
    window->Show();
    QMenu* menu = child<QMenu>("mnuFile");
    ASSERT_TRUE(menu);

    menu->actions()[2]->trigger();  // ﾍﾙﾌﾟ(&H)...: returns at once, the window stays open
    HelpWindow* help = OpenHelpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("目次"));
    // A link between pages opens inside the window; one to a missing page says so.
    help->browser()->setSource(QUrl(QStringLiteral("usage.html")));
    // The browser resolves the relative address against the page it is showing, index.html in the
    // temporary directory, and so finds usage.html beside it.
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("使い方"));
    help->browser()->setSource(QUrl::fromLocalFile(path("gone.html")));
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("ヘルプが見つかりません"));

    // Asking again raises the same window at the contents page.
    menu->actions()[2]->trigger();
    // The same pointer proves that no second window was made; the title shows that the window went
    // back from the missing page to the contents.
    EXPECT_EQ(OpenHelpWindow(), help);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("目次"));

    // Closing the main window by its close box tells help to quit and ends the program.
    form().close();
    // Checked right after close(), with no events processed in between: help must be gone and the
    // end reported by the time the call returns.
    EXPECT_EQ(OpenHelpWindow(), nullptr);
    EXPECT_EQ(programEnds, 1);
}

// The about box, opened from the menu, shows the memory figure of the main window's probes
// (the fixture machine's 536,330,240 bytes).
TEST_F(AppWindowQt, TheAboutBoxShowsTheMemoryTheWindowsProbesGive) {
    window->Show();
    QString memoryLine;
    // The about box is modal, so trigger() does not return while it is open. This timer fires
    // inside the box's own event loop, reads the line and closes the box, which lets the test go
    // on.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<frmAbout*>(top);
            // The poll can fire before the box is on screen; it then keeps running and tries again
            // 10 ms later.
            if (!box || !box->isVisible()) continue;
            poll.stop();
            memoryLine = box->lblDisclaimer->text();
            box->close();
        }
    });
    poll.start(10);
    // Never a hang: whatever is modal after 10 seconds is closed.
    QTimer::singleShot(10000, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isModal() && top->isVisible()) top->close();
    });
    child<QMenu>("mnuFile")->actions()[3]->trigger();  // ﾊﾞｰｼﾞｮﾝ情報(&A)...
    // 536,330,240 bytes / 1,024 = 523,760 KB. If the box never appeared, memoryLine would be empty
    // and this would fail.
    EXPECT_EQ(memoryLine, QStringLiteral("Windowsが使用できる物理ﾒﾓﾘ: 523,760 KB"));
}

TEST_F(AppWindowQt, AMissingHelpFileShowsTheNotFoundPage) {
    // Neither the folder nor the file is created, so the window has to open on the not-found page,
    // and that page must name the path it looked for.
    HelpFilePath() = path("nothing/index.html").toStdU16String();
    window->Show();
    child<QMenu>("mnuFile")->actions()[2]->trigger();
    HelpWindow* help = OpenHelpWindow();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->browser()->documentTitle(), QStringLiteral("ヘルプが見つかりません"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(path("nothing/index.html")));
    // The exit entry must have the same effect as the close box: help quits, the end is reported
    // once and the form is hidden.
    child<QMenu>("mnuFile")->actions()[0]->trigger();  // 終了(&X)
    EXPECT_EQ(OpenHelpWindow(), nullptr);
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(form().isVisible());
}

// Follows one mail from the click to the server. The peer script prints its port, takes the
// message and leaves its parts as files in the temporary directory, which are then compared with
// what the window shows.
TEST_F(AppWindowQt, SendFromTheButtonArrivesAsTheReport) {
    QProcess peer;
    peer.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TEST_SOURCE_DIR "/smtp_capture.py"), temp.path(), QStringLiteral("60")});
    ASSERT_TRUE(peer.waitForStarted(10'000)) << peer.errorString().toStdString();
    // The port is not known beforehand. The peer's first output line carries it, so waiting for
    // that line also makes sure the peer is up before the window gets its settings.
    ASSERT_TRUE(peer.waitForReadyRead(20'000)) << peer.readAllStandardError().toStdString();
    const QString port = QString::fromUtf8(peer.readLine()).trimmed();
    ASSERT_FALSE(port.isEmpty());

    // No registration: the library of this build tree is the component.
    search = {{fs::path(temp.path().toStdString()) / "no-registry"}, {REAL_LIBRARY}};
    // The server name has spaces around it on purpose of the check: the mail must still arrive at
    // 127.0.0.1. The third value is expected back as the sender, the fourth as the recipient.
    MailSettings = {u" 127.0.0.1 ", port.toStdU16String(), u"taro@example.jp", u"hanako@example.jp",
                    u"定期報告"};
    window->Show();
    // The component tells of the finished send in a box of its own: answer it as a user.
    QStringList boxes;
    QTimer user;
    // The click below does not return until the send has ended, box included, so the answer must
    // come from a timer that runs in the box's event loop. Accepting hides the box, and the
    // visibility check keeps it from being counted twice.
    QObject::connect(&user, &QTimer::timeout, [&boxes] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            boxes << box->text();
            box->accept();
        }
    });
    user.start(50);
    // Returns with the send finished, which is why the status text can be checked without waiting.
    QTest::mouseClick(form().cmdButton[0], Qt::LeftButton);
    user.stop();
    EXPECT_EQ(form().StatusPanel1->text(), QStringLiteral("PC情報のメール送信を完了しました。"));
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();

    // The send's own event loops may already have seen the peer end.
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(60'000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    // Uses EXPECT because an ASSERT returns without a value and cannot stand in a lambda that
    // returns a string. A missing file is reported by name and reads as empty.
    auto read = [this](const char* name) {
        QFile file(path(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(file.readAll());
    };
    // The expected report is rebuilt from the labels and drive text on display, so the test
    // follows the fixture data and needs no copy of the report.
    panel::PanelTexts texts;
    for (std::size_t i = 0; i < panel::LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        texts[label] = window->view().label(label);
    }
    const QString report =
        QString::fromStdU16String(panel::PcInfoReport(texts, window->view().driveText()));
    // A single-part body ends with the end-of-data line's extra line break.
    QString body = read("body");
    while (body.endsWith(QStringLiteral("\r\n"))) body.chop(2);
    // Both sides lose all their trailing line breaks, so a body with one break more than the
    // report still matches, while a difference inside the text does not.
    QString expected = report;
    while (expected.endsWith(QStringLiteral("\r\n"))) expected.chop(2);
    EXPECT_EQ(body, expected);
    // simplified() trims the ends and turns each run of white space into one blank, so a line
    // break left in the subject header does not matter.
    EXPECT_EQ(read("subject").simplified(), QStringLiteral("定期報告"));
    EXPECT_EQ(read("from"), QStringLiteral("taro@example.jp"));
    EXPECT_EQ(read("to"), QStringLiteral("hanako@example.jp"));
    EXPECT_EQ(read("charset"), QStringLiteral("iso-2022-jp"));
}
