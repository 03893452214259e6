// SPDX-License-Identifier: MIT
// The Win32 main window frmSystem under Wine's null graphics driver: real windows and
// messages. Its frames, captions and layout; the value labels with their tips; the drive
// box; the mail boxes, buttons and menu as the user works them (messages, access keys);
// the status bar's clock; the closing; the move to a monitor of another resolution.

#include "app/frm_system/system_window_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/panel/panel_items.h"
#include "base/window/controls_win32.h"
#include "base/window/ui_win32.h"
#include "tests/support/on_window_win32.h"

using tansaku::MailField;
using tansaku::SystemWindowWin32;
using tansaku::panel::Label;
using tansaku::ui::win32::FromWide;
using tansaku::ui::win32::WindowText;

namespace {

// Stands in for the logic: logs each event, and selects a mail box's text as the logic
// does when it receives the focus.
struct FakeEvents final : tansaku::SystemWindowEvents {
    std::vector<std::string> log;
    tansaku::SystemWindowView* view = nullptr;

    void onButton(int index) override { log.push_back("button " + std::to_string(index)); }
    void onMenuItem(int index) override { log.push_back("menu " + std::to_string(index)); }
    void onMailFieldFocus(MailField field) override {
        log.push_back("focus " + std::to_string(static_cast<int>(field)));
        if (view) view->selectMailField(field, 0, 65'000);
    }
    void onUnload() override { log.push_back("unload"); }
};

using testsupport::Inside;
using testsupport::PlaceIn;

bool Overlap(const RECT& a, const RECT& b) {
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

std::u16string TipOf(HWND tips, HWND owner, HWND control) {
    return tansaku::ui::win32::TipText(tips, owner, control);
}

std::u16string StatusPanel(HWND status, int part) {
    const auto length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, part, 0));
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    return FromWide(text.data(), wcslen(text.data()));
}

std::u16string MenuText(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return FromWide(text, wcslen(text));
}

void Pump() { tansaku::ui::win32::ProcessPendingUiMessages(); }

class SystemWindowWin32Test : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(window);
        events.view = &view;
    }
    int px(int twips) const { return MulDiv(twips, view.dpi(), 1440); }
    HWND control(int id) const { return view.control(id); }
    HWND value(Label label) const {
        return control(SystemWindowWin32::lblValue0 + static_cast<int>(label));
    }
    HWND mailBox(MailField field) const {
        return control(SystemWindowWin32::txtSmtpServer + static_cast<int>(field));
    }

    FakeEvents events;
    SystemWindowWin32 view{events};
    HWND window = view.window();
};

}  // namespace

TEST_F(SystemWindowWin32Test, FiveFramesInTheirPlacesAndTheClientAreaOfTheForm) {
    view.show();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_GE(client.right, px(SystemWindowWin32::ClientWidthTwips));
    EXPECT_GE(client.bottom, px(SystemWindowWin32::ClientHeightTwips));

    struct Expected {
        int id;
        std::u16string caption;
    };
    const Expected frames[] = {{SystemWindowWin32::Frame1, u"ドライブ情報："},
                               {SystemWindowWin32::Frame2, u"システム情報"},
                               {SystemWindowWin32::Frame3, u"起動情報"},
                               {SystemWindowWin32::Frame4, u"ネットワーク情報"},
                               {SystemWindowWin32::Frame5, u"メール送信"}};
    std::vector<RECT> places;
    const RECT status = PlaceIn(window, control(SystemWindowWin32::StatusBar1));
    for (const Expected& frame : frames) {
        HWND box = control(frame.id);
        ASSERT_TRUE(box) << frame.id;
        EXPECT_EQ(WindowText(box), frame.caption);
        EXPECT_EQ(GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
        const RECT place = PlaceIn(window, box);
        EXPECT_TRUE(Inside(place, RECT{0, 0, client.right, status.top})) << frame.id;
        for (const RECT& other : places) EXPECT_FALSE(Overlap(place, other)) << frame.id;
        places.push_back(place);
    }
    const RECT f1 = places[0], f2 = places[1], f3 = places[2], f4 = places[3], f5 = places[4];
    EXPECT_LT(f2.left, f1.left) << "システム情報 top left, ドライブ情報 top right";
    EXPECT_EQ(f2.top, f1.top);
    EXPECT_GT(f4.top, f2.bottom - 1) << "ネットワーク情報 under システム情報";
    EXPECT_EQ(f4.left, f2.left);
    EXPECT_EQ(f3.left, f1.left) << "起動情報 and メール送信 bottom right";
    EXPECT_GT(f3.top, f1.bottom - 1);
    EXPECT_GT(f5.top, f3.bottom - 1) << "メール送信 under 起動情報";
    EXPECT_TRUE(Inside(PlaceIn(window, control(SystemWindowWin32::txtDrive)), f1))
        << "Frame1 holds the drive box";
}

TEST_F(SystemWindowWin32Test, EveryValueSitsInItsFrameAfterItsCaption) {
    view.show();
    std::vector<std::u16string> captions;
    for (int id = SystemWindowWin32::lblTitle0; HWND title = control(id); ++id) {
        captions.push_back(WindowText(title));
    }
    const int frameOf[] = {SystemWindowWin32::Frame2, SystemWindowWin32::Frame4,
                           SystemWindowWin32::Frame3};
    for (const tansaku::panel::PanelItem& item : tansaku::panel::PanelItems()) {
        // Every value is filled, so none collapses.
        view.setLabel(item.label, u"値");
    }
    view.show();
    for (const tansaku::panel::PanelItem& item : tansaku::panel::PanelItems()) {
        SCOPED_TRACE(std::string(item.name.begin(), item.name.end()));
        if (item.cell != tansaku::panel::Cell::Beside) {
            EXPECT_NE(std::find(captions.begin(), captions.end(), item.WindowCaption()),
                      captions.end());
        }
        const RECT place = PlaceIn(window, value(item.label));
        EXPECT_TRUE(IsWindowVisible(value(item.label)));
        EXPECT_GT(place.right - place.left, 0);
        EXPECT_TRUE(Inside(place, PlaceIn(window, control(frameOf[static_cast<int>(item.frame)]))));
        EXPECT_TRUE(GetWindowLongW(value(item.label), GWL_STYLE) & SS_ENDELLIPSIS)
            << "one line, \"…\" where it is cut short";
    }
    for (const char16_t* mail : {u"SMTPサーバー：", u"ポート：", u"宛先：", u"送信者：", u"件名："}) {
        EXPECT_NE(std::find(captions.begin(), captions.end(), mail), captions.end());
    }
    // Two values in one cell: the version after the OS name, the count after the type.
    EXPECT_LT(PlaceIn(window, value(Label::OperatingSystem)).right,
              PlaceIn(window, value(Label::WindowsVersion)).left + 1);
    EXPECT_LT(PlaceIn(window, value(Label::ProcessorType)).right,
              PlaceIn(window, value(Label::Processors)).left + 1);
    EXPECT_LT(PlaceIn(window, value(Label::Processors)).right,
              PlaceIn(window, value(Label::TotalPhys)).left)
        << "物理メモリの全容量 on the right of the same row";
}

TEST_F(SystemWindowWin32Test, ValuesKeepTheirWholeTextAndShowItInTheTipWhenCutShort) {
    view.show();
    const std::u16string longPath =
        u"C:\\Users\\とても長い名前の利用者\\AppData\\Local\\Temp\\" + std::u16string(200, u'x');
    struct Case {
        Label label;
        std::u16string text;
        std::u16string tip;
    };
    const Case cases[] = {
        {Label::ComputerName, u"PC-001", u""},
        {Label::TemporaryDirectory, longPath, longPath},
        {Label::NetworkPrimaryWINSAddress, u"", u"プライマリWINSサーバー"},
        {Label::NetworkSecondaryWINSAddress, u"10.0.0.2", u"セカンダリWINSサーバー"},
        {Label::NetworkPrimaryWINSAddress, longPath, u"プライマリWINSサーバー\n" + longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tansaku::panel::LabelName(c.label).begin(),
                                 tansaku::panel::LabelName(c.label).end()));
        view.setLabel(c.label, c.text);
        EXPECT_EQ(view.label(c.label), c.text);
        EXPECT_EQ(WindowText(value(c.label)), c.text) << "WM_GETTEXT has the whole text";
        EXPECT_EQ(TipOf(view.toolTips(), window, value(c.label)), c.tip);
    }
    // The window grew for the long value as far as the monitor's work area lets it, and no
    // further.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_LE(outer.right - outer.left, work.right - work.left);
}

TEST_F(SystemWindowWin32Test, TheDriveBoxIsReadOnlyInAFixedPitchFont) {
    HWND drive = control(SystemWindowWin32::txtDrive);
    const LONG style = GetWindowLongW(drive, GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_MULTILINE);
    HDC dc = GetDC(drive);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(drive, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(drive, dc);
    // TMPF_FIXED_PITCH set means a variable pitch (the name says the opposite).
    EXPECT_FALSE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "a fixed-pitch font";

    const std::u16string list = u"Disk C:\\\r\n  Volume Name: システム\r\n  File System: NTFS\r\n";
    view.setDriveText(list);
    EXPECT_EQ(view.driveText(), list);
    EXPECT_EQ(WindowText(drive), list);
    // Lone LF line ends are shown as lines too, and handed back as given.
    view.setDriveText(u"Disk D:\\\n  Drive Type:  CD-Rom\n");
    EXPECT_EQ(view.driveText(), u"Disk D:\\\n  Drive Type:  CD-Rom\n");
    EXPECT_EQ(WindowText(drive), u"Disk D:\\\r\n  Drive Type:  CD-Rom\r\n");
    EXPECT_EQ(SendMessageW(drive, EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(SystemWindowWin32Test, MailBoxesCarryTheirTipsAndSelectTheirTextOnFocus) {
    struct Case {
        MailField field;
        std::u16string tip;
    };
    const Case cases[] = {
        {MailField::SmtpServer, u"SMTPサーバー名もしくはIPアドレスを指定します"},
        {MailField::SmtpPort, u"SMTPサーバーポート番号を指定します"},
        {MailField::SmtpTo, u"複数の宛先を指定する場合はセミコロン（;）で区切ります"},
        {MailField::SmtpFrom, u"送信者メールアドレスを指定します"},
        {MailField::SmtpSubject, u"メールの件名を指定します"},
    };
    view.show();
    for (const Case& c : cases) {
        const int index = static_cast<int>(c.field);
        SCOPED_TRACE(index);
        HWND box = mailBox(c.field);
        EXPECT_EQ(TipOf(view.toolTips(), window, box), c.tip);
        const std::u16string text = u"件名　PC情報 " + std::u16string(static_cast<std::size_t>(index), u'x');
        view.setMailField(c.field, text);
        EXPECT_EQ(view.mailField(c.field), text);
        SendMessageW(box, EM_SETSEL, 1, 1);
        events.log.clear();
        // The focus as the keyboard gives it (SetFocus sends EN_SETFOCUS).
        ASSERT_TRUE(testsupport::TakeFocus(window, box, [&] {
            SetFocus(control(SystemWindowWin32::cmdButton0));
            SendMessageW(box, EM_SETSEL, 1, 1);
            SetFocus(box);
        }));
        ASSERT_FALSE(events.log.empty());
        EXPECT_EQ(events.log.back(), "focus " + std::to_string(index));
        DWORD start = 9, end = 9;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, text.size()) << "the whole text";
    }
    // A notice alone, as another window would send it, reaches the logic the same way.
    events.log.clear();
    SendMessageW(window, WM_COMMAND,
                 MAKEWPARAM(SystemWindowWin32::txtSmtpServer + 3, EN_SETFOCUS),
                 reinterpret_cast<LPARAM>(mailBox(MailField::SmtpFrom)));
    EXPECT_EQ(events.log, std::vector<std::string>{"focus 3"});
    // An empty box gives an empty selection; the port box is the narrow one.
    view.setMailField(MailField::SmtpPort, u"");
    view.selectMailField(MailField::SmtpPort, 0, 65'000);
    DWORD start = 9, end = 9;
    SendMessageW(mailBox(MailField::SmtpPort), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    const RECT port = PlaceIn(window, mailBox(MailField::SmtpPort));
    const RECT server = PlaceIn(window, mailBox(MailField::SmtpServer));
    EXPECT_LT(port.right - port.left, server.right - server.left);
    EXPECT_GT(port.left, server.right);
}

TEST_F(SystemWindowWin32Test, ThePictureButtonsSendAndOpenTheSettings) {
    view.show();
    HWND send = control(SystemWindowWin32::cmdButton0);
    HWND settings = control(SystemWindowWin32::cmdButton0 + 1);
    EXPECT_EQ(WindowText(send), u"送信(&S)");
    EXPECT_EQ(TipOf(view.toolTips(), window, send), u"PC情報をメールで送信します");
    EXPECT_EQ(TipOf(view.toolTips(), window, settings), u"「メール送信」情報を編集します");
    EXPECT_TRUE(GetWindowLongW(settings, GWL_STYLE) & BS_ICON) << "its picture alone shows";
    EXPECT_TRUE(SendMessageW(settings, BM_GETIMAGE, IMAGE_ICON, 0));
    BUTTON_IMAGELIST pictures{};
    EXPECT_TRUE(SendMessageW(send, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&pictures)));
    EXPECT_TRUE(pictures.himl) << "a picture above the caption";
    EXPECT_EQ(pictures.uAlign, static_cast<UINT>(BUTTON_IMAGELIST_ALIGN_TOP));

    // Side by side at the lower right of the mail frame: settings (small) left of send.
    const RECT frame = PlaceIn(window, control(SystemWindowWin32::Frame5));
    const RECT s = PlaceIn(window, send), t = PlaceIn(window, settings);
    EXPECT_TRUE(Inside(s, frame));
    EXPECT_TRUE(Inside(t, frame));
    EXPECT_LT(t.right, s.left);
    EXPECT_LT(t.bottom - t.top, s.bottom - s.top);
    EXPECT_EQ(t.bottom, s.bottom);
    const RECT port = PlaceIn(window, mailBox(MailField::SmtpPort));
    EXPECT_GT(s.top, port.bottom) << "under ポート：";
    EXPECT_EQ(s.right, port.right);

    events.log.clear();
    SendMessageW(send, BM_CLICK, 0, 0);
    SendMessageW(settings, BM_CLICK, 0, 0);
    EXPECT_EQ(events.log, (std::vector<std::string>{"button 0", "button 1"}));

    // Alt+S from a mail box, through the dialog manager as the message loop dispatches it.
    ASSERT_TRUE(testsupport::TakeFocus(window, mailBox(MailField::SmtpTo),
                                       [&] { SetFocus(mailBox(MailField::SmtpTo)); }));
    events.log.clear();
    PostMessageW(mailBox(MailField::SmtpTo), WM_SYSCHAR, L's', (1 << 29) | 1);
    Pump();
    EXPECT_EQ(events.log, std::vector<std::string>{"button 0"});
}

TEST_F(SystemWindowWin32Test, TheMenuHasItsFourItemsAndTheirAccessKeys) {
    HMENU bar = GetMenu(window);
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(MenuText(bar, 0), u"ﾌｧｲﾙ(&F)");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(MenuText(file, 0), u"終了(&X)");
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(MenuText(file, 2), u"ﾍﾙﾌﾟ(&H)...");
    EXPECT_EQ(MenuText(file, 3), u"ﾊﾞｰｼﾞｮﾝ情報(&A)...");

    for (int position : {0, 2, 3}) {
        const UINT id = GetMenuItemID(file, position);
        EXPECT_EQ(id, static_cast<UINT>(SystemWindowWin32::mnuFileItem0 + position));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
    EXPECT_EQ(events.log, (std::vector<std::string>{"menu 0", "menu 2", "menu 3"}));
}

TEST_F(SystemWindowWin32Test, TheStatusBarShowsTheMessageTheDateAndTheTickingTime) {
    HWND status = control(SystemWindowWin32::StatusBar1);
    int edges[4] = {};
    ASSERT_EQ(SendMessageW(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[2], -1);
    EXPECT_GT(edges[0], edges[1] - edges[0]) << "the first panel stretches";

    view.setStatusText(u"PCの情報を表示しました。");
    EXPECT_EQ(view.statusText(), u"PCの情報を表示しました。");
    EXPECT_EQ(StatusPanel(status, 0), u"PCの情報を表示しました。");

    view.show();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(StatusPanel(status, 1), SystemWindowWin32::DateText(now));
    const std::u16string first = StatusPanel(status, 2);
    // The next whole second shows within about a second.
    std::u16string later = first;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (later == first && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Pump();
        later = StatusPanel(status, 2);
    }
    EXPECT_NE(later, first) << "the time panel ticks";
    EXPECT_EQ(StatusPanel(status, 0), u"PCの情報を表示しました。") << "the message stays";
}

TEST(SystemWindowWin32Clock, DateAndTimeTexts) {
    struct Case {
        SYSTEMTIME time;
        std::u16string date, clock;
    };
    const Case cases[] = {
        {{2027, 1, 1, 4, 13, 5, 9, 0}, u"2027/01/04", u"13:05:09"},
        {{1999, 12, 5, 31, 0, 0, 0, 999}, u"1999/12/31", u"0:00:00"},
        {{2030, 7, 0, 9, 9, 59, 59, 0}, u"2030/07/09", u"9:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemWindowWin32::DateText(c.time), c.date);
        EXPECT_EQ(SystemWindowWin32::TimeText(c.time), c.clock);
    }
}

TEST_F(SystemWindowWin32Test, EveryWayOfClosingUnloadsOnce) {
    view.setCaption(u"Tansaku ― 試験");
    EXPECT_EQ(WindowText(window), u"Tansaku ― 試験") << "Japanese through the wide calls";
    view.show();
    EXPECT_TRUE(IsWindowVisible(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    view.close();
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // After the unload the menu and the buttons do nothing.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(SystemWindowWin32::mnuFileItem0 + 3, 0), 0);
    SendMessageW(control(SystemWindowWin32::cmdButton0), BM_CLICK, 0, 0);
    Pump();
    // (The shown window may also have put the focus into the first mail box.)
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "unload"), 1);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "menu 3"), 0);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "button 0"), 0);
}

TEST(SystemWindowWin32Close, TheCloseMethodUnloadsToo) {
    FakeEvents events;
    SystemWindowWin32 view(events);
    view.show();
    view.close();
    EXPECT_FALSE(IsWindowVisible(view.window()));
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "unload"), 1);
}

// 120 dpi (125 %): the largest step whose window still fits Wine's screen of 1024 × 768.
TEST_F(SystemWindowWin32Test, AMonitorOfAnotherResolutionScalesTheLayoutAndTheFont) {
    view.show();
    RECT before{};
    GetClientRect(window, &before);
    const RECT sendBefore = PlaceIn(window, control(SystemWindowWin32::cmdButton0));
    HFONT fontBefore = reinterpret_cast<HFONT>(
        SendMessageW(control(SystemWindowWin32::lblTitle0), WM_GETFONT, 0, 0));
    LOGFONTW small{};
    GetObjectW(fontBefore, sizeof small, &small);

    ASSERT_EQ(view.dpi(), 96);
    const int dpi = 120;
    RECT suggested{40, 30, 40 + before.right * 5 / 4, 30 + before.bottom * 5 / 4};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(view.dpi(), dpi);
    RECT after{};
    GetClientRect(window, &after);
    EXPECT_GE(after.right, px(SystemWindowWin32::ClientWidthTwips));
    EXPECT_GE(after.bottom, px(SystemWindowWin32::ClientHeightTwips));
    EXPECT_NEAR(after.right, before.right * 5 / 4, before.right / 10);
    const RECT sendAfter = PlaceIn(window, control(SystemWindowWin32::cmdButton0));
    EXPECT_NEAR(sendAfter.right - sendAfter.left, (sendBefore.right - sendBefore.left) * 5 / 4, 6);

    LOGFONTW large{};
    GetObjectW(reinterpret_cast<HFONT>(
                   SendMessageW(control(SystemWindowWin32::lblTitle0), WM_GETFONT, 0, 0)),
               sizeof large, &large);
    EXPECT_EQ(large.lfHeight, -MulDiv(9, 120, 72)) << "9 points at the new resolution";
    EXPECT_EQ(small.lfHeight, -12);
    EXPECT_EQ(std::wstring(large.lfFaceName), std::wstring(small.lfFaceName));
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
}

TEST(SystemWindowWin32Font, AJapaneseUserInterfaceFaceIsChosen) {
    // Meiryo UI, Yu Gothic UI or MS UI Gothic on Windows; under Wine on Debian, IPA Gothic.
    const std::wstring face = tansaku::ui::win32::UiFaceName();
    EXPECT_FALSE(face.empty());
    HFONT font = tansaku::ui::win32::CreateUiFont(96, 9);
    LOGFONTW logical{};
    GetObjectW(font, sizeof logical, &logical);
    EXPECT_EQ(std::wstring(logical.lfFaceName), face);
    EXPECT_EQ(logical.lfHeight, -12);
    EXPECT_EQ(logical.lfCharSet, SHIFTJIS_CHARSET);
    DeleteObject(font);
}
