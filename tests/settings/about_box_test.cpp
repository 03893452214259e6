// SPDX-License-Identifier: MIT
// The about box: the memory figure and the version text as tables, the logic through a
// test view, and the Qt box frmAbout with its texts, its buttons and the web page label
// calling the desktop's opener (a test double).

#include "settings/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "base/window/recording_services.h"
#include "settings/about_box_qt.h"
#include "tansaku_version.h"
#include "tests/settings/dialog_test_support.h"

using tansaku::AboutBox;
using tansaku::AboutInfo;
using tansaku::frmAbout;

namespace {

// PhysicalMemoryText divides the bytes by 1024, drops the remainder and puts a comma before each
// group of three digits: 536281088 / 1024 is 523712, shown as "523,712". A result of zero
// kilobytes gives an empty string, not "0", so 0 and 1023 bytes look alike.
TEST(PhysicalMemoryText, WholeKilobytesGroupedByThreeNothingForZero) {
    struct Row {
        std::uint64_t bytes;
        std::u16string text;
    };
    // The rows sit on the edges where the text changes shape: the step to the first kilobyte, the
    // first comma at 1000 KB, and sizes past 31 and 32 bits. 4294967296 + 1024 bytes must give
    // 4,194,305; cut to 32 bits, the same count would leave 1024 bytes and show "1".
    const Row rows[] = {
        {0, u""},
        {1023, u""},  // less than one KB rounds down to nothing
        {1024, u"1"},
        {2047, u"1"},
        {999 * 1024ULL, u"999"},
        {1000 * 1024ULL, u"1,000"},
        {536281088, u"523,712"},
        {2147483648ULL, u"2,097,152"},  // 2^31 bytes: positive, not wrapped
        {4294967296ULL + 1024, u"4,194,305"},
        {68719476736ULL, u"67,108,864"},                     // 64 GiB
        {1024ULL * 999999999ULL, u"999,999,999"},            // the pattern's nine digits
        {1024ULL * 1234567890123ULL, u"1,234,567,890,123"},  // and beyond them
        {UINT64_MAX, u"18,014,398,509,481,983"},
    };
    for (const Row& row : rows) {
        // EXPECT lets the remaining rows run after a failure, and the streamed byte count tells
        // which row it was.
        EXPECT_EQ(tansaku::PhysicalMemoryText(row.bytes), row.text) << row.bytes;
    }
}

// The second row has two-digit parts, so padding, or taking one digit per part, would show up.
TEST(VersionText, MajorMinorRevisionInPlainDecimal) {
    EXPECT_EQ(tansaku::VersionText(2, 1, 0), u"Version 2.1.0");
    EXPECT_EQ(tansaku::VersionText(10, 0, 15), u"Version 10.0.15");
}

TEST(ProgramAboutInfo, TakesTheBuildsVersionNoticeAndPageAndTheCallersMemory) {
    // The memory figure is an argument, not read from the machine, which lets line after line here
    // compare with a fixed number on any computer.
    const AboutInfo info = tansaku::ProgramAboutInfo(536281088);
    EXPECT_EQ(info.title, u"Tansaku");
    // Expected numbers come from the same version constants as the build, so raising the version
    // needs no edit here.
    EXPECT_EQ(info.major, tansaku::version::Major);
    EXPECT_EQ(info.minor, tansaku::version::Minor);
    EXPECT_EQ(info.revision, tansaku::version::Revision);
    // The copyright line, then the licence the program is distributed under.
    EXPECT_EQ(info.legalNotice, std::u16string(tansaku::version::LegalNotice) + u"\n" +
                                    tansaku::version::LicenseNotice);
    EXPECT_NE(info.legalNotice.find(u"MIT"), std::u16string::npos);
    // The project has no web page yet, so nothing stands in for one.
    EXPECT_EQ(info.url, tansaku::version::HomePage);
    EXPECT_TRUE(info.url.empty() || info.url.starts_with(u"https://"))
        << QString::fromStdU16String(info.url).toStdString();
    // Catches a sample address, like the one in sampleInfo, that found its way into the real
    // program information.
    EXPECT_EQ(info.url.find(u"example"), std::u16string::npos);
    EXPECT_EQ(info.totalPhysicalBytes, 536281088u);
}

// The box as the logic sees it, without widgets.
class TestAboutView final : public tansaku::AboutBoxView {
  public:
    // Each setter keeps just the last text it was given, so a test that loads several boxes into
    // one view has to compare after each load.
    void setCaption(const std::u16string& t) override { caption = t; }
    void setTitle(const std::u16string& t) override { title = t; }
    void setVersion(const std::u16string& t) override { version = t; }
    void setLegalNotice(const std::u16string& t) override { notice = t; }
    void setMemoryLine(const std::u16string& t) override { memory = t; }
    void setUrl(const std::u16string& t) override { url = t; }
    // Counting instead of closing lets a test tell one close from none or from two.
    void close() override { ++closes; }
    std::u16string caption, title, version, notice, memory, url;
    int closes = 0;
};

// The values are matched to AboutInfo's fields by position: title, three version numbers, notice,
// memory, address. Reordering the fields of that struct would shift them here.
AboutInfo sampleInfo(std::uint64_t memory) {
    return {u"Tansaku", 2, 1, 0, u"© 2026 テスト", memory, u"https://tansaku.example.org/"};
}

class AboutBoxLogic : public testing::Test {
  protected:
    tansaku::ui::RecordingServices services{false};
    // Declared after services, so it is destroyed first and the services outlive the scope that
    // refers to them.
    tansaku::ui::ScopedServices scope{services};
    TestAboutView view;
    std::vector<std::u16string> opened;
    int sysInfoStarts = 0;
    // The box refers to the fixture's view, and its two callbacks capture the fixture, so it must
    // not outlive the test. The callbacks only record: an opened address goes to the list, a start
    // of the system information raises the count.
    AboutBox makeBox(std::uint64_t memory) {
        return AboutBox(
            view, sampleInfo(memory), [this](const std::u16string& url) { opened.push_back(url); },
            [this] { ++sysInfoStarts; });
    }
};

TEST_F(AboutBoxLogic, LoadFillsEveryTextUnderTheBusyPointer) {
    struct Row {
        std::uint64_t bytes;
        std::u16string line;
    };
    // With zero bytes the figure is empty but the words around it stay, which leaves two spaces
    // before KB. 3221225472 bytes are 3 GiB and give 3,145,728 KB.
    const Row rows[] = {
        {0, u"Windowsが使用できる物理ﾒﾓﾘ:  KB"},
        {536281088, u"Windowsが使用できる物理ﾒﾓﾘ: 523,712 KB"},
        {3221225472ULL, u"Windowsが使用できる物理ﾒﾓﾘ: 3,145,728 KB"},  // above 2^31 bytes
    };
    for (const Row& row : rows) {
        AboutBox box = makeBox(row.bytes);
        // Rows share one services object. Without this clear, the second row would be compared
        // with the pointer changes of the first load as well.
        services.pointerChanges.clear();
        box.onLoad();
        EXPECT_EQ(view.caption, u"Tansakuのﾊﾞｰｼﾞｮﾝ情報");
        EXPECT_EQ(view.title, u"Tansaku");
        EXPECT_EQ(view.version, u"Version 2.1.0");
        EXPECT_EQ(view.notice, u"© 2026 テスト");
        EXPECT_EQ(view.url, u"https://tansaku.example.org/");
        EXPECT_EQ(view.memory, row.line);
        // Exactly one change to busy and one back, in that order; a load that left the pointer
        // busy would lack the false.
        EXPECT_EQ(services.pointerChanges, (std::vector<bool>{true, false}));
    }
}

TEST_F(AboutBoxLogic, OkClosesSysInfoAndTheLabelActWithTheBoxOpen) {
    AboutBox box = makeBox(1 << 30);
    box.onLoad();
    box.onSysInfo();
    box.onUrlClick();
    // Checked before onOk, so that a close caused by the other two actions cannot be taken for the
    // one OK makes.
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(sysInfoStarts, 1);
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://tansaku.example.org/"});
    box.onOk();
    EXPECT_EQ(view.closes, 1);
}

class AboutBoxForm : public testing::Test {
  protected:
    // By now all members exist, so the view can be given the box that answers its events. A test
    // may call setEvents again to put another box in its place.
    void SetUp() override { view.setEvents(box); }
    // Runs `act` while showModal is blocking. The last callable unloads the form if `act` did not
    // get it closed, and the helper's true result then fails the test instead of hanging it.
    void whileShown(const std::function<void()>& act) {
        EXPECT_FALSE(
            dialogtest::whileModal([this] { view.showModal(); }, act, [this] { form.unload(); }))
            << "the dialog stayed open";
    }

    // First among the members because Qt needs the application object before a widget is made, and
    // members are built in the order they are declared.
    QApplication& app = dialogtest::guiApp();
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope{services};
    tansaku::AboutBoxQt view{nullptr};
    frmAbout& form = view.form();
    std::vector<std::u16string> opened;
    int sysInfoStarts = 0;
    // The box takes a reference to the view and so comes after it. 8ULL << 30 is 8 GiB, or
    // 8,388,608 KB; the ULL keeps the shift from being done in int.
    AboutBox box{view, sampleInfo(8ULL << 30),
                 [this](const std::u16string& url) { opened.push_back(url); },
                 [this] { ++sysInfoStarts; }};
};

TEST_F(AboutBoxForm, ShowsItsTextsAndButtons) {
    whileShown([&] {
        EXPECT_EQ(form.windowTitle(), "Tansakuのﾊﾞｰｼﾞｮﾝ情報");
        EXPECT_EQ(form.lblTitle->text(), "Tansaku");
        EXPECT_EQ(form.lblVersion->text(), "Version 2.1.0");
        EXPECT_EQ(form.lblLegalNotice->text(), "© 2026 テスト");
        EXPECT_EQ(form.lblDisclaimer->text(), "Windowsが使用できる物理ﾒﾓﾘ: 8,388,608 KB");
        EXPECT_EQ(form.lblURL->text(), "https://tansaku.example.org/");
        EXPECT_EQ(form.cmdOK->text(), "OK");
        EXPECT_EQ(form.cmdSysInfo->text(), "ｼｽﾃﾑ情報(&S)...");
        EXPECT_FALSE(form.picIcon->pixmap().isNull());
        EXPECT_TRUE(form.isModal());
        EXPECT_GE(form.width(), 382);  // the classic about box's proportions at least
        EXPECT_GE(form.height(), 257);
        // Every text fits: nothing is cut by the box's size.
        for (QLabel* label : {form.lblTitle, form.lblVersion, static_cast<QLabel*>(form.lblURL),
                              form.lblDisclaimer}) {
            // sizeHint is the room the label needs for its text in the current font, so a narrower
            // label would show it cut off.
            EXPECT_GE(label->width(), label->sizeHint().width())
                << label->objectName().toStdString();
        }
        // The click has to end the modal loop by itself; the form is not unloaded here.
        QTest::mouseClick(form.cmdOK, Qt::LeftButton);
    });
    EXPECT_FALSE(form.isVisible());
}

TEST_F(AboutBoxForm, TheLabelOpensThePageSysInfoStartsTheToolEscCloses) {
    bool stayedOpen = false;
    whileShown([&] {
        QTest::mouseClick(form.lblURL, Qt::LeftButton);
        QTest::mouseClick(form.lblURL, Qt::RightButton);  // only the left button opens
        QTest::mouseClick(form.cmdSysInfo, Qt::LeftButton);
        // Lets a close that was merely queued by the clicks take effect before visibility is read.
        QApplication::processEvents();
        stayedOpen = form.isVisible();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(form.isVisible());
    // Two clicks but one entry: the right button added nothing.
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://tansaku.example.org/"});
    EXPECT_EQ(sysInfoStarts, 1);
}

TEST_F(AboutBoxLogic, WithoutAWebPageTheLabelOpensNothing) {
    AboutBox box(
        view, AboutInfo{u"Tansaku", 1, 0, 0, u"© 2026 テスト", 1 << 30, u""},
        [this](const std::u16string& url) { opened.push_back(url); }, [] {});
    box.onLoad();
    // The click reaches the logic directly, without a widget in between, so the logic itself must
    // hold back an empty address from the opener.
    box.onUrlClick();
    EXPECT_EQ(view.url, u"");
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxForm, WithoutAWebPageThereIsNoLinkToClickOrTabTo) {
    AboutBox noPage{view, AboutInfo{u"Tansaku", 1, 0, 0, u"© 2026 テスト\nMIT", 1 << 30, u""},
                    [this](const std::u16string& url) { opened.push_back(url); }, [] {}};
    // Replaces the fixture's box, whose sample address would show the link. It has to happen
    // before the dialog is shown, since the texts are filled in by the load.
    view.setEvents(noPage);
    whileShown([&] {
        EXPECT_FALSE(form.lblURL->isVisible());
        EXPECT_TRUE(form.lblLegalNotice->isVisible());
        EXPECT_EQ(form.lblLegalNotice->text(), "© 2026 テスト\nMIT");
        // Focus is looked at after each Tab, so a stop on the hidden label in the middle of the
        // round is noticed too.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(&form, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), form.lblURL);
        }
        form.unload();
    });
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxForm, EnterPressesOkAndTheBoxIsCentredOnTheScreen) {
    QRect place;
    whileShown([&] {
        QApplication::processEvents();
        // Read while the dialog is up, together with its window frame, because the form is closed
        // by the time the position is compared.
        place = form.frameGeometry();
        QTest::keyClick(form.cmdOK, Qt::Key_Return);
    });
    EXPECT_FALSE(form.isVisible());
    const QRect screen = form.screen()->geometry();
    // Centred within the width of a window frame (which the window system may tell late).
    EXPECT_LE(std::abs(place.center().x() - screen.center().x()), 8);
    EXPECT_LE(std::abs(place.center().y() - screen.center().y()), 8);
}

}  // namespace

// A web page address wider than two thirds of the screen (the most a window's own size
// hint is given) is still shown whole: the box grows to its texts.
TEST(AboutBoxFormLongTexts, TheBoxGrowsToShowEveryLineWhole) {
    dialogtest::guiApp();
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    tansaku::AboutBoxQt view(nullptr);
    frmAbout& form = view.form();
    AboutInfo info = sampleInfo(UINT64_MAX);
    const int screenWidth = form.screen()->geometry().width();
    // Each pass adds 17 characters until the address is at least three quarters of the screen
    // wide. On a screen 800 pixels wide that is 600, beyond the 533 of two thirds, so the size
    // hint alone could not show it whole.
    while (form.fontMetrics().horizontalAdvance(QString::fromStdU16String(info.url)) <
           screenWidth * 3 / 4) {
        info.url += u"/a-long-page-name";
    }
    // Both callbacks are empty because nothing here clicks the label or the system information
    // button.
    AboutBox box(view, info, nullptr, nullptr);
    view.setEvents(box);
    EXPECT_FALSE(dialogtest::whileModal([&] { view.showModal(); },
                                        [&] {
                                            for (QLabel* label : {form.lblTitle, form.lblVersion,
                                                                  static_cast<QLabel*>(form.lblURL),
                                                                  form.lblDisclaimer}) {
                                                EXPECT_GE(label->width(), label->sizeHint().width())
                                                    << label->objectName().toStdString();
                                            }
                                            EXPECT_GE(form.height(), 257);
                                            form.unload();
                                        },
                                        [&] { form.unload(); }));
}
