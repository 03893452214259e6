// SPDX-License-Identifier: MIT
// The Win32 about box frmAbout under Wine's null graphics driver: its texts, the link, the
// buttons and keys, its size for its texts, the modal display centred on the screen.

#include "settings/about_box_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <string>
#include <vector>

#include "base/window/controls_win32.h"
#include "base/window/ui_win32.h"

using tansaku::AboutBoxWin32;
using tansaku::ui::win32::WindowText;
using Log = std::vector<std::string>;

namespace {

// Logs each event by name in call order, so a test can compare the whole sequence at once. With
// view set, onOk also closes the box as a real handler would; the modal test leaves view null, so
// there OK would only be logged.
struct FakeEvents final : tansaku::AboutBoxEvents {
    Log log;
    // Optional hook run inside onLoad, after "load" is logged. An empty std::function throws when
    // called, hence the check before the call.
    std::function<void()> load;
    AboutBoxWin32* view = nullptr;

    void onLoad() override {
        log.push_back("load");
        if (load) load();
    }
    void onOk() override {
        log.push_back("ok");
        if (view) view->close();
    }
    void onSysInfo() override { log.push_back("sysinfo"); }
    void onUrlClick() override { log.push_back("url"); }
};

// Only the title varies between calls, so a change in the box's size can be put down to it. It
// does not lay the box out: a test that measures calls view.layout() afterwards.
void Fill(AboutBoxWin32& view, const std::u16string& title) {
    view.setCaption(u"Tansakuのﾊﾞｰｼﾞｮﾝ情報");
    view.setTitle(title);
    view.setVersion(u"Version 1.0.0");
    view.setLegalNotice(u"Copyright © 2026 Tansaku の開発者");
    view.setMemoryLine(u"Windowsが使用できる物理ﾒﾓﾘ: 16,651,904 KB");
}

// Plays the link control's part: its parent gets the notification a real click or key press would
// cause. It is sent, not posted, so the handler has finished and the log can be checked as soon as
// this returns.
void Notify(HWND window, HWND link, UINT code) {
    NMLINK notice{};
    notice.hdr.hwndFrom = link;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(link));
    notice.hdr.code = code;
    SendMessageW(window, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

// The order of the members matters: window is initialised from view, so view must come before it,
// and events comes before view so that it is destroyed after the view that refers to it.
class AboutBoxWin32Test : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test body be skipped, so no test sends messages to a
        // null window.
        ASSERT_TRUE(window);
        view.setEvents(events);
        events.view = &view;
    }
    HWND control(int id) const { return view.control(id); }

    FakeEvents events;
    AboutBoxWin32 view{nullptr};
    HWND window = view.window();
};

}  // namespace

TEST_F(AboutBoxWin32Test, ItShowsItsTextsAndButtons) {
    Fill(view, u"Tansaku");
    EXPECT_EQ(WindowText(window), u"Tansakuのﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::lblTitle)), u"Tansaku");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::lblVersion)), u"Version 1.0.0");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::lblLegalNotice)),
              u"Copyright © 2026 Tansaku の開発者");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::lblDisclaimer)),
              u"Windowsが使用できる物理ﾒﾓﾘ: 16,651,904 KB");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::cmdOK)), u"OK");
    EXPECT_EQ(WindowText(control(AboutBoxWin32::cmdSysInfo)), u"ｼｽﾃﾑ情報(&S)...");
    // The mask leaves only the button's type, so other style bits such as visibility or the tab
    // stop cannot disturb the comparison.
    EXPECT_EQ(GetWindowLongW(control(AboutBoxWin32::cmdOK), GWL_STYLE) & BS_TYPEMASK,
              BS_DEFPUSHBUTTON)
        << "Enter presses OK";
    EXPECT_TRUE(SendMessageW(control(AboutBoxWin32::picIcon), STM_GETICON, 0, 0));

    // The title in a larger font than the rest.
    LOGFONTW title{}, text{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(AboutBoxWin32::lblTitle), WM_GETFONT, 0, 0)),
               sizeof title, &title);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(AboutBoxWin32::lblVersion), WM_GETFONT, 0, 0)),
               sizeof text, &text);
    EXPECT_LT(title.lfHeight, text.lfHeight) << "negative heights: larger is less";
    EXPECT_EQ(title.lfWeight, FW_BOLD);
}

TEST_F(AboutBoxWin32Test, TheLinkShowsOnlyWithAnAddressAndReportsItsClick) {
    HWND link = control(AboutBoxWin32::lblURL);
    view.setUrl(u"");
    // The style bit is read because IsWindowVisible also needs the parent to be shown, and this
    // test never calls showModal.
    EXPECT_FALSE(GetWindowLongW(link, GWL_STYLE) & WS_VISIBLE) << "no web page: no link";
    view.setUrl(u"https://tansaku.example.jp/");
    EXPECT_TRUE(GetWindowLongW(link, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(view.url(), u"https://tansaku.example.jp/");
    EXPECT_TRUE(GetWindowLongW(link, GWL_STYLE) & WS_TABSTOP) << "Tab reaches it";
    // The link control reports a mouse click as NM_CLICK and the Enter key as NM_RETURN. Both must
    // reach onUrlClick, hence two entries in the log.
    Notify(window, link, NM_CLICK);
    Notify(window, link, NM_RETURN);
    EXPECT_EQ(events.log, (Log{"url", "url"}));
}

TEST_F(AboutBoxWin32Test, TheButtonsAndKeysDoWhatTheySay) {
    SendMessageW(control(AboutBoxWin32::cmdSysInfo), BM_CLICK, 0, 0);
    EXPECT_EQ(events.log, Log{"sysinfo"});
    // OK comes last because FakeEvents closes the view when it hears of it.
    SendMessageW(control(AboutBoxWin32::cmdOK), BM_CLICK, 0, 0);
    EXPECT_EQ(events.log, (Log{"sysinfo", "ok"}));
}

TEST_F(AboutBoxWin32Test, ItIsAtLeastTheClassicSizeAndGrowsForALongTitle) {
    Fill(view, u"Tansaku");
    view.layout();
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. The minimum
    // is kept in twips and must go through px before it can be compared with pixels.
    EXPECT_GE(client.right, view.px(AboutBoxWin32::ClientWidthTwips));
    EXPECT_GE(client.bottom, view.px(AboutBoxWin32::ClientHeightTwips));
    const LONG classicWidth = client.right;

    // A notice of two lines widens the box by its longer line only.
    view.setLegalNotice(u"Copyright © 2026 Tansaku の開発者\nMIT ライセンスのもとで配布されています。");
    view.layout();
    GetClientRect(window, &client);
    // Exact equality holds only if the longer of the two lines still fits the classic width and
    // the lines are not measured as one long string.
    EXPECT_EQ(client.right, classicWidth);

    const std::u16string title = u"Tansaku ― PCのシステム情報をメールで送る道具、とても長い名前";
    // Fill also puts the one-line notice back, so only the long title can account for the growth
    // checked below.
    Fill(view, title);
    view.layout();
    GetClientRect(window, &client);
    RECT place{};
    GetWindowRect(control(AboutBoxWin32::lblTitle), &place);
    // GetWindowRect gives screen coordinates; they are mapped to the box's client area to be
    // comparable with client.right. The RECT is passed as two POINTs, hence the count of 2.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_GT(client.right, classicWidth);
    EXPECT_LE(place.right, client.right);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control(AboutBoxWin32::lblTitle), WM_GETFONT, 0, 0));
    EXPECT_GE(place.right - place.left, tansaku::ui::win32::TextWidth(font, title)) << "the whole title";
    // The buttons stay at the right edge, OK above the system-information button.
    RECT ok{}, sysInfo{};
    GetWindowRect(control(AboutBoxWin32::cmdOK), &ok);
    GetWindowRect(control(AboutBoxWin32::cmdSysInfo), &sysInfo);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&ok), 2);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&sysInfo), 2);
    EXPECT_EQ(ok.right, sysInfo.right);
    EXPECT_GT(client.right - ok.right, 0);
    EXPECT_LT(ok.bottom, sysInfo.top);
}

TEST(AboutBoxWin32Modal, ItShowsCentredAndEscClosesItWithoutOk) {
    FakeEvents events;
    AboutBoxWin32 view(nullptr);
    view.setEvents(events);
    RECT place{};
    bool visible = false;
    // showModal calls this through onLoad. The cancel command is posted so that it waits in the
    // queue for the modal loop; sent, it would be handled while onLoad is still running.
    events.load = [&] {
        Fill(view, u"Tansaku");
        // The dialog manager turns Esc into IDCANCEL.
        PostMessageW(view.window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    // Seen from the first message the modal loop handles.
    std::pair<RECT*, bool*> seen(&place, &visible);
    // The lambda captures nothing, as a plain function pointer is required, so its results travel
    // through the reference data. That points at the local pair, which outlives the modal loop.
    SetWindowSubclass(
        view.window(),
        [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) -> LRESULT {
            if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
                auto* seen = reinterpret_cast<std::pair<RECT*, bool*>*>(data);
                // Measured before the message is passed on, since handling it closes the box.
                GetWindowRect(window, seen->first);
                *seen->second = IsWindowVisible(window) != FALSE;
            }
            // The command must still reach the box's own procedure: nothing else in this test ends
            // the modal loop.
            return DefSubclassProc(window, message, wParam, lParam);
        },
        1, reinterpret_cast<DWORD_PTR>(&seen));
    view.showModal();
    EXPECT_EQ(events.log, Log{"load"}) << "Esc closes without onOk";
    EXPECT_TRUE(visible);
    const int width = place.right - place.left, height = place.bottom - place.top;
    // Each half is rounded down by itself, which can differ by a pixel from halving the
    // difference: a screen of 1024 and a box of 401 give 512 - 200 = 312, not 623 / 2 = 311.
    EXPECT_EQ(place.left, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2);
    EXPECT_EQ(place.top, GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2);
    // A window that is merely hidden would still count here, so this shows that closing destroys
    // it.
    EXPECT_FALSE(IsWindow(view.window()));
}
