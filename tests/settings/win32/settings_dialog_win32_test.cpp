// SPDX-License-Identifier: MIT
// The Win32 settings dialog frmSetting under Wine's null graphics driver: its layout in
// twips, captions and tips, the buttons and keys, the focus that selects, the secure-mail
// group, the modal display; then the dialog with its logic (SettingsDialog) on a real
// settings file.

#include "settings/settings_dialog_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/window/controls_win32.h"
#include "base/window/ui_win32.h"
#include "tests/support/on_window_win32.h"

using tansaku::SecretText;
using tansaku::SettingsDialogWin32;
using tansaku::SettingsField;
using tansaku::ui::win32::WindowText;
using Log = std::vector<std::string>;

namespace {

// Stands in for the dialog's logic. Callbacks append short texts to one log, so a single
// comparison of the log checks which calls came, how often and in what order. The two members
// after it are optional hooks that let a test act from inside a callback.
struct FakeEvents final : tansaku::SettingsDialogEvents {
    Log log;
    // Runs inside onLoad, after the log entry. The modal tests use it to queue the message that
    // later ends the loop; with nothing queued, showModal would wait for a user.
    std::function<void()> load;
    // Not owned, and null until a test sets it; while it is null, button 1 is only logged and
    // closes nothing.
    SettingsDialogWin32* view = nullptr;

    void onLoad() override {
        log.push_back("load");
        // Calling an empty std::function throws, and tests that need no hook leave it empty.
        if (load) load();
    }
    void onButton(int index) override {
        log.push_back("button " + std::to_string(index));
        // The button only reports its index, so closing on Cancel (index 1) falls to the logic,
        // here this fake.
        if (index == 1 && view) view->close();
    }
    void onHelp() override { log.push_back("help"); }
    void onQueryUnload() override { log.push_back("query unload"); }
};

using testsupport::Inside;
using testsupport::PlaceIn;

// Makes a plain visible top-level window to own a dialog; the caller destroys it. The result of
// the registration is not looked at: a repeated call would fail to register the class again, but
// the one already registered still serves.
HWND MakeOwner() {
    static const wchar_t className[] = L"TansakuSettingsTestOwner";
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = DefWindowProcW;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = className;
    RegisterClassExW(&kind);
    HWND owner = CreateWindowExW(0, className, L"主ウィンドウ", WS_OVERLAPPEDWINDOW, 10, 10, 600,
                                 400, nullptr, nullptr, kind.hInstance, nullptr);
    ShowWindow(owner, SW_SHOW);
    return owner;
}

class SettingsDialogWin32Test : public testing::Test {
  protected:
    // The events are connected only here, after the window exists. These tests never run
    // showModal, so no "load" entry comes before what a test expects in the log.
    void SetUp() override {
        ASSERT_TRUE(window);
        view.setEvents(events);
        events.view = &view;
    }
    // Converts the corner and the size separately and then adds the pixels, because px(left +
    // width) can round differently by one. At 15 twips to a pixel, left 4680 and width 990 give
    // 312 and 66, so right is 378.
    RECT twips(int left, int top, int width, int height) const {
        return RECT{view.px(left), view.px(top), view.px(left) + view.px(width),
                    view.px(top) + view.px(height)};
    }
    HWND control(int id) const { return view.control(id); }

    // Declared before the view, as is the list of owners, so that both are still alive while the
    // view is destroyed.
    FakeEvents events;
    std::vector<HWND> aboutOwners;
    // There is no owner window. The second argument is what showAboutBox calls; here it notes the
    // handle it is given instead of opening a box.
    SettingsDialogWin32 view{nullptr, [this](HWND dialog) { aboutOwners.push_back(dialog); }};
    // Members are initialized in the order they are declared, so this must stay below the view it
    // asks.
    HWND window = view.window();
};

}  // namespace

TEST_F(SettingsDialogWin32Test, TheLayoutIsTheFormsInTwips) {
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, view.px(SettingsDialogWin32::ClientWidthTwips));
    EXPECT_EQ(client.bottom, view.px(SettingsDialogWin32::DialogHeightTwips));
    // An inch has 1440 twips, so this is the number of pixels the dialog uses for an inch.
    EXPECT_GE(view.px(1440), tansaku::ui::win32::WindowDpi(window)) << "at least the monitor's";

    struct Case {
        int id;
        RECT place;
    };
    // The controls that are no text line keep their places exactly.
    const Case exact[] = {
        {SettingsDialogWin32::frameSmtp, twips(90, 360, 4455, 855)},
        {SettingsDialogWin32::frameEmail, twips(90, 1320, 4485, 1155)},
        {SettingsDialogWin32::cmdButton0, twips(4680, 1590, 990, 405)},
        {SettingsDialogWin32::cmdButton0 + 1, twips(4680, 2070, 990, 405)},
        {SettingsDialogWin32::cmdButton0 + 2, twips(3180, 60, 1380, 285)},
        {SettingsDialogWin32::cmdHelp, twips(4920, 570, 495, 555)},
    };
    for (const Case& c : exact) {
        const RECT place = PlaceIn(window, control(c.id));
        EXPECT_TRUE(EqualRect(&place, &c.place)) << c.id << ": " << place.left << "," << place.top
                                                 << " " << place.right << "," << place.bottom;
    }
    // Text lines sit where the form puts them, from their frame's corner, and only grow
    // about their middle.
    const RECT smtp = PlaceIn(window, control(SettingsDialogWin32::frameSmtp));
    const RECT server = PlaceIn(window, control(SettingsDialogWin32::txtSmtpServer));
    EXPECT_EQ(server.left, smtp.left + view.px(1500));
    EXPECT_EQ(server.right - server.left, view.px(2835));
    // Only the middle is compared, since the height may grow with the font. At 15 twips to a
    // pixel, 330 twips put it 22 pixels below the frame's top; the tolerance of one pixel covers
    // rounding and the halving of an odd sum.
    EXPECT_NEAR((server.top + server.bottom) / 2, smtp.top + view.px(210 + 120), 1) << "its middle";
    for (int id : {SettingsDialogWin32::lblSmtpServer, SettingsDialogWin32::txtSmtpServer,
                   SettingsDialogWin32::lblSmtpPort, SettingsDialogWin32::txtSmtpPort}) {
        EXPECT_TRUE(Inside(PlaceIn(window, control(id)), smtp)) << id;
    }
    const RECT email = PlaceIn(window, control(SettingsDialogWin32::frameEmail));
    for (int id : {SettingsDialogWin32::lblTo, SettingsDialogWin32::txtTo,
                   SettingsDialogWin32::lblFrom, SettingsDialogWin32::txtFrom,
                   SettingsDialogWin32::lblSubject, SettingsDialogWin32::txtSubject}) {
        EXPECT_TRUE(Inside(PlaceIn(window, control(id)), email)) << id;
    }
    const RECT security = PlaceIn(window, control(SettingsDialogWin32::frameSecurity));
    // One pixel of overlap is allowed for rounding.
    EXPECT_GE(security.top, email.bottom - 1) << "the secure-mail group below the classic form";
}

TEST_F(SettingsDialogWin32Test, CaptionsAndTipsAreTheForms) {
    struct Case {
        int id;
        std::u16string caption;
        std::u16string tip;
    };
    const Case cases[] = {
        {SettingsDialogWin32::lblWindow, u"メール送信設定画面", u""},
        {SettingsDialogWin32::frameSmtp, u"SMTP情報", u""},
        {SettingsDialogWin32::lblSmtpServer, u"サーバ：", u""},
        {SettingsDialogWin32::txtSmtpServer, u"", u"SMTPサーバ名 or SMTPサーバIPアドレスを指定します"},
        {SettingsDialogWin32::lblSmtpPort, u"ポート：", u""},
        {SettingsDialogWin32::txtSmtpPort, u"", u"SMTPサーバのポート番号を指定します"},
        {SettingsDialogWin32::frameEmail, u"メール情報", u""},
        {SettingsDialogWin32::lblTo, u"宛先アドレス：", u""},
        {SettingsDialogWin32::txtTo, u"",
         u"宛先メールアドレスを指定します。複数の宛先を指定する場合はセミコロン（;）で区切ります。"},
        {SettingsDialogWin32::lblFrom, u"送信者アドレス：", u""},
        {SettingsDialogWin32::txtFrom, u"", u"送信者メールアドレスを指定します"},
        {SettingsDialogWin32::lblSubject, u"件名：", u""},
        {SettingsDialogWin32::txtSubject, u"", u"メールの件名を指定します"},
        {SettingsDialogWin32::cmdButton0, u"保存(&S)", u"設定を保存"},
        {SettingsDialogWin32::cmdButton0 + 1, u"ｷｬﾝｾﾙ(&C)", u"キャンセル"},
        {SettingsDialogWin32::cmdButton0 + 2, u"ﾊﾞｰｼﾞｮﾝ情報(&A)", u"バージョン情報を表示"},
        {SettingsDialogWin32::cmdHelp, u"ヘルプ", u"ヘルプを表示します"},
        {SettingsDialogWin32::frameSecurity, u"接続の保護とログイン", u""},
        {SettingsDialogWin32::frameFormat, u"メールの形式", u""},
    };
    for (const Case& c : cases) {
        HWND item = control(c.id);
        // Stops at a missing control, as the checks below need a real handle.
        ASSERT_TRUE(item) << c.id;
        EXPECT_EQ(WindowText(item), c.caption) << c.id;
        // An empty tip in the table means that the tip is not checked, not that the control has
        // none.
        if (!c.tip.empty()) {
            EXPECT_EQ(tansaku::ui::win32::TipText(view.toolTips(), window, item), c.tip) << c.id;
        }
    }
    view.setCaption(u"設定 - Tansaku");
    EXPECT_EQ(WindowText(window), u"設定 - Tansaku");
    // The button draws an icon but keeps its caption as window text, which the table above checks.
    // The style alone would leave the button blank, so the next line also asks for the image.
    EXPECT_TRUE(GetWindowLongW(control(SettingsDialogWin32::cmdHelp), GWL_STYLE) & BS_ICON);
    EXPECT_TRUE(SendMessageW(control(SettingsDialogWin32::cmdHelp), BM_GETIMAGE, IMAGE_ICON, 0));
}

TEST_F(SettingsDialogWin32Test, ButtonsReportTheirIndexAndNoKeyPressesOne) {
    for (int index = 0; index < 3; ++index) {
        HWND button = control(SettingsDialogWin32::cmdButton0 + index);
        // The button type is a number in the low bits, not a flag of its own, so it is masked out
        // before comparing.
        EXPECT_NE(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON)
            << "no default button";
    }
    // A sent click is handled before the call returns, so the log is complete without a message
    // loop. Button 1 is left out because the fake would close the view.
    SendMessageW(control(SettingsDialogWin32::cmdButton0), BM_CLICK, 0, 0);
    SendMessageW(control(SettingsDialogWin32::cmdButton0 + 2), BM_CLICK, 0, 0);
    SendMessageW(control(SettingsDialogWin32::cmdHelp), BM_CLICK, 0, 0);
    // Enter and Esc as the dialog manager turns them into commands.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The two commands sent last add no entry: neither Enter nor Esc reaches a button.
    EXPECT_EQ(events.log, (Log{"button 0", "button 2", "help"}));

    view.showAboutBox();
    EXPECT_EQ(aboutOwners, std::vector<HWND>{window}) << "the about box above the dialog";
}

TEST_F(SettingsDialogWin32Test, AFocusedBoxSelectsItsWholeText) {
    ShowWindow(window, SW_SHOW);
    // Longer than the 65,000 characters the dialog selects at most: the text must come back whole
    // although the selection stops short.
    const std::u16string long_(70'000, u'あ');
    struct Case {
        SettingsField field;
        std::u16string text;
        DWORD selected;
    };
    const Case cases[] = {
        {SettingsField::SmtpServer, u"mail.example.jp", 15},
        {SettingsField::SmtpPort, u"", 0},
        {SettingsField::To, u"a@example.jp; b@example.jp", 26},
        {SettingsField::Subject, long_, 65'000},
    };
    for (const Case& c : cases) {
        view.setFieldText(c.field, c.text);
        EXPECT_EQ(view.fieldText(c.field), c.text);
        EXPECT_TRUE(testsupport::TakeFocus(window, view.field(c.field), [&] {
            // The focus goes elsewhere first, so that focusField really moves it. A box that
            // already has the focus gets no new focus message.
            SetFocus(control(SettingsDialogWin32::cmdButton0));
            view.focusField(c.field);
        }));
        // Starting from 9 shows whether the values were written at all; starting from 0, the empty
        // port would pass untouched.
        DWORD start = 9, end = 9;
        // The positions are read through pointers because the message's return value has only 16
        // bits for each, too few if all 70,000 characters were selected.
        SendMessageW(view.field(c.field), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, c.selected);
    }
}

TEST_F(SettingsDialogWin32Test, TheSecureMailGroupKeepsItsChoicesAndThePassword) {
    // What a new dialog holds before anything is set.
    EXPECT_EQ(view.securityMode(), u"none");
    EXPECT_EQ(view.mailCharset(), u"iso-2022-jp");
    view.setSecurityMode(u"starttls");
    EXPECT_EQ(view.securityMode(), u"starttls");
    // A value the dialog does not know stays until the user picks another.
    view.setSecurityMode(u"ssl3");
    EXPECT_EQ(view.securityMode(), u"ssl3");
    // The unknown value is shown behind a prefix, while securityMode still returns it bare, so
    // that saving would not alter it.
    EXPECT_EQ(WindowText(control(SettingsDialogWin32::cboSecurity)), u"不明な値: ssl3");
    view.setMailCharset(u"utf-8");
    EXPECT_EQ(view.mailCharset(), u"utf-8");
    EXPECT_EQ(WindowText(control(SettingsDialogWin32::cboCharset)), u"UTF-8");

    view.setUserName(u"山田");
    EXPECT_EQ(view.userName(), u"山田");
    HWND password = control(SettingsDialogWin32::txtPassword);
    EXPECT_TRUE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD) << "never shown";
    view.setPassword(SecretText(u"ひみつpass"));
    EXPECT_EQ(view.password().text(), u"ひみつpass");
    HWND note = control(SettingsDialogWin32::lblSecretStore);
    // Reads the control's own style bit. IsWindowVisible would also be false because the dialog
    // itself is not shown in this test.
    EXPECT_FALSE(GetWindowLongW(note, GWL_STYLE) & WS_VISIBLE);
    view.setSecretStoreAvailable(false);
    EXPECT_FALSE(IsWindowEnabled(password));
    // Losing the store also empties the box, so the password set above is gone.
    EXPECT_TRUE(view.password().empty());
    EXPECT_TRUE(GetWindowLongW(note, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(WindowText(note), std::u16string(tansaku::NoSecretStoreNote));
    view.setSecretStoreAvailable(true);
    EXPECT_TRUE(IsWindowEnabled(password));
    EXPECT_FALSE(GetWindowLongW(note, GWL_STYLE) & WS_VISIBLE);
}

TEST(SettingsDialogWin32Modal, ItLoadsShowsAboveItsDisabledOwnerAndUnloads) {
    HWND owner = MakeOwner();
    FakeEvents events;
    SettingsDialogWin32 view(owner, nullptr);
    view.setEvents(events);
    events.view = &view;
    bool ownerDisabled = false, shown = false;
    // Runs during showModal. The click is posted rather than sent, so it waits in the queue until
    // the modal loop fetches it; a sent one would close the dialog while it is still loading.
    events.load = [&] {
        // Once the loop runs: the owner is disabled and the dialog shows; Cancel ends it.
        PostMessageW(view.control(SettingsDialogWin32::cmdButton0 + 1), BM_CLICK, 0, 0);
    };
    // What the window looks like while the modal loop runs, seen from a message inside it.
    struct Watch {
        HWND owner;
        HWND dialog;
        bool* ownerDisabled;
        bool* shown;
    };
    // Static because the subclass procedure must be a plain function pointer, so its lambda can
    // capture nothing. It points to locals of this test, which outlive the modal loop.
    static Watch watch;
    watch = {owner, view.window(), &ownerDisabled, &shown};
    SetWindowSubclass(
        view.control(SettingsDialogWin32::cmdButton0 + 1),
        [](HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
            // The state is noted before the click is passed on, since the click closes the dialog
            // and enables the owner again.
            if (message == BM_CLICK) {
                *watch.ownerDisabled = !IsWindowEnabled(watch.owner);
                *watch.shown = IsWindowVisible(watch.dialog) != FALSE;
            }
            // Without passing the message on, the button would never report and showModal would
            // not return.
            return DefSubclassProc(button, message, wParam, lParam);
        },
        1, 0);
    view.showModal();
    // No "query unload" here: closing through close() does not ask the logic, unlike the close box
    // in the next test.
    EXPECT_EQ(events.log, (Log{"load", "button 1"}));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again once it closed";
    EXPECT_FALSE(IsWindow(view.window())) << "unloaded";
    EXPECT_FALSE(view.isOpen());
    DestroyWindow(owner);
}

TEST(SettingsDialogWin32Modal, TheCloseBoxAsksTheLogicThenUnloads) {
    FakeEvents events;
    SettingsDialogWin32 view(nullptr, nullptr);
    view.setEvents(events);
    // Posted for the same reason as the click above: the loop must be running when it arrives.
    events.load = [&] { PostMessageW(view.window(), WM_CLOSE, 0, 0); };
    view.showModal();
    // The fake's onQueryUnload only logs and returns no answer, and the dialog then unloads
    // without a call to close().
    EXPECT_EQ(events.log, (Log{"load", "query unload"}));
    EXPECT_FALSE(IsWindow(view.window()));
}
