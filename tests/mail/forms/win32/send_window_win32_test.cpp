// SPDX-License-Identifier: MIT
// The Win32 send window frmSendEmail under Wine's null graphics driver: its controls and
// texts as the window holds them, its placement, the order of its events, the unseen
// buttons' access keys, the ways it closes and the windows it disables meanwhile.

#include "mail/forms/send_window_win32.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/window/recording_services.h"
#include "base/window/timer_win32.h"
#include "base/window/ui_win32.h"
#include "base/window/window_services.h"

using hikyaku::SendWindowWin32;
using tansaku::ui::win32::WindowText;
using Log = std::vector<std::string>;

namespace {

// Stands in for the job: logs every window event in order and lets a test act inside
// each handler, as the job would.
struct FakeEvents final : hikyaku::SendWindowEvents {
    // Each event is logged before its handler runs, so whatever the handler sets off comes later
    // in the log: a close inside onActivate gives "activate", then "unload 1".
    Log log;
    // An empty function is skipped, so a test sets just the handlers it needs.
    std::function<void()> load, activate;
    std::function<void(int)> button, queryUnload;

    void onLoad() override {
        log.push_back("load");
        if (load) load();
    }
    void onActivate() override {
        log.push_back("activate");
        if (activate) activate();
    }
    void onButton(int index) override {
        log.push_back("button " + std::to_string(index));
        if (button) button(index);
    }
    // Reason 0 stands for a close by the user, 1 for a close by the program.
    void onQueryUnload(int reason) override {
        log.push_back("unload " + std::to_string(reason));
        if (queryUnload) queryUnload(reason);
    }
};

// Reads part 0 back from the status bar control itself, so a test can compare what is shown with
// what the view keeps.
std::u16string StatusLine(HWND window) {
    HWND status = GetDlgItem(window, SendWindowWin32::StatusBar1);
    // The low word of the answer is the length in characters; the high word holds the drawing type
    // and must be cut off.
    const LRESULT length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
    // One element more than the length, because SB_GETTEXTW also writes a terminating null.
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return tansaku::ui::win32::FromWide(text.data(), static_cast<std::size_t>(length));
}

// Relies on the button identifiers being consecutive: index 1 is cmdButton0 + 1.
HWND Button(HWND window, int index) {
    return GetDlgItem(window, SendWindowWin32::cmdButton0 + index);
}

// Makes a visible, enabled top-level window on the test's own thread, standing for a host
// program's window. The caller destroys it.
HWND MakeHostWindow() {
    static const wchar_t className[] = L"TansakuTestHost";
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = DefWindowProcW;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = className;
    RegisterClassExW(&kind);
    HWND host = CreateWindowExW(0, className, L"ホスト", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                nullptr, nullptr, kind.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    return host;
}

// Alt plus a letter as the keyboard driver gives it to the window with the focus.
void PostAltKey(HWND window, wchar_t letter) {
    // Bit 29 says that Alt is held down, and the low 1 is the repeat count. The message is posted,
    // not sent, because a sent one would go straight to the window procedure and bypass the
    // message loop.
    PostMessageW(window, WM_SYSCHAR, letter, (1 << 29) | 1);
}

// The native window exists as soon as the view is built, so tests can set texts and read controls
// without showing it. The guard is declared last and so destroyed first, before the view that its
// handler closes.
class UiFormsWin32 : public testing::Test {
  protected:
    FakeEvents events;
    SendWindowWin32 view{events};
    HWND window = view.window();

    // A window that never reports what a test waits for would hang it: close it after a
    // while, so that the test fails on its event log instead.
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, which would otherwise work on a null
        // handle.
        ASSERT_TRUE(window);
        guard.setHandler([this] { view.close(); });
        guard.setInterval(15000);
        guard.setEnabled(true);
    }
    tansaku::ui::win32::Win32Timer guard;
};

}  // namespace

TEST_F(UiFormsWin32, ControlsCarryTheirTextsAndTheLayout) {
    EXPECT_EQ(WindowText(window), u"メール送信");
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME))
        << "fixed border, no minimize or maximize button";

    RECT client;
    // A client rectangle starts at 0,0, so right and bottom are its width and height. At 15 twips
    // to the pixel, 3855 x 1500 twips are 257 x 100 pixels.
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, tansaku::ui::win32::TwipsToPixelsX(3855));
    EXPECT_EQ(client.bottom, tansaku::ui::win32::TwipsToPixelsY(1500));

    EXPECT_EQ(WindowText(Button(window, 0)), u"送信(&S)");
    EXPECT_EQ(WindowText(Button(window, 1)), u"終了(&X)");
    for (int index = 0; index < 2; ++index) {
        RECT place;
        GetWindowRect(Button(window, index), &place);
        // GetWindowRect answers in screen coordinates. The rectangle is converted as two points
        // into the window's client coordinates, so that it can be compared with the client width.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_GE(place.left, client.right) << "button " << index << " lies beyond the client area";
    }
    wchar_t kind[32] = {};
    GetClassNameW(GetDlgItem(window, SendWindowWin32::ProgressBar1), kind, 32);
    EXPECT_EQ(std::wstring(kind), std::wstring(PROGRESS_CLASSW));
    PBRANGE range{};
    // The structure receives both limits; FALSE only selects which of them is also the return
    // value.
    SendDlgItemMessageW(window, SendWindowWin32::ProgressBar1, PBM_GETRANGE, FALSE,
                        reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(view.progress(), 0);
    GetClassNameW(GetDlgItem(window, SendWindowWin32::StatusBar1), kind, 32);
    EXPECT_EQ(std::wstring(kind), std::wstring(STATUSCLASSNAMEW));
}

TEST_F(UiFormsWin32, JapaneseTextsSurviveTheWideCalls) {
    view.setCaption(u"メール送信 ― 試験");
    view.setTitleText(u"メール送信完了！");
    EXPECT_EQ(WindowText(window), u"メール送信 ― 試験");
    EXPECT_EQ(WindowText(GetDlgItem(window, SendWindowWin32::lblTitle)), u"メール送信完了！");
    EXPECT_EQ(view.titleText(), u"メール送信完了！");

    struct Case {
        std::u16string given, shown;
    };
    // A carriage return and line feed together become one space, not two, and a break at the end
    // is dropped: the three-line reply is shown with two spaces in place of its three breaks. A
    // lone line feed or carriage return also becomes a space.
    const Case cases[] = {
        {u"ソケットの初期化が完了しました！", u"ソケットの初期化が完了しました！"},
        {u"smtp.example.jpに接続しています･･･", u"smtp.example.jpに接続しています･･･"},
        {u"250-smtp.example.jp\r\n250-SIZE 1000\r\n250 HELP\r\n",
         u"250-smtp.example.jp 250-SIZE 1000 250 HELP"},
        {u"一行目\n二行目\r三行目", u"一行目 二行目 三行目"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        view.setStatusText(c.given);
        EXPECT_EQ(StatusLine(window), c.shown);
        EXPECT_EQ(view.statusText(), c.given) << "the text is kept as it was set";
    }
}

TEST_F(UiFormsWin32, ProgressIsClampedIntoItsRange) {
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {42, 42}, {100, 100}, {150, 100}};
    for (const auto& [given, shown] : cases) {
        view.setProgress(given);
        // The position is read from the control as well as from the view, so the two cannot drift
        // apart: -5 gives 0 in both, and 150 gives 100.
        EXPECT_EQ(SendDlgItemMessageW(window, SendWindowWin32::ProgressBar1, PBM_GETPOS, 0, 0),
                  shown)
            << given;
        EXPECT_EQ(view.progress(), shown);
    }
}

TEST_F(UiFormsWin32, PlacedCentredAndAboveTheMiddleOfTheScreen) {
    // Placement needs no display of the window first; its outer size is already known.
    view.placeOnScreen();
    RECT placed;
    GetWindowRect(window, &placed);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int width = placed.right - placed.left;
    const int height = placed.bottom - placed.top;
    // The window's middle belongs at 42.5 % of the screen height. With a screen 600 high and a
    // window 120 high, the top is 600 * 0.85 / 2 - 60 = 195, against 240 for true centring. The
    // tolerance of one pixel allows for rounding.
    EXPECT_NEAR(placed.top, screenHeight * 0.85 / 2 - height / 2.0, 1.0);
    EXPECT_NEAR(placed.left, screenWidth / 2.0 - width / 2.0, 1.0);
    EXPECT_LT(placed.top + height / 2, screenHeight / 2);
}

TEST_F(UiFormsWin32, LoadsThenActivatesThenClosesByTheProgram) {
    bool visibleAtLoad = true;
    bool visibleAtActivate = false;
    events.load = [&] {
        visibleAtLoad = IsWindowVisible(window) != FALSE;
        view.setTitleText(u"メール送信中…");
    };
    events.activate = [&] {
        visibleAtActivate = IsWindowVisible(window) != FALSE;
        view.close();
        // The second call comes while the first close is still inside onActivate, and must not add
        // another unload to the log.
        view.close();  // safe when closed already
    };
    view.showModal();  // returns once closed
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    EXPECT_FALSE(visibleAtLoad) << "onLoad comes before the window is shown";
    EXPECT_TRUE(visibleAtActivate);
    EXPECT_FALSE(view.isOpen());
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(UiFormsWin32, ClosedWhileLoadingItIsNeverShown) {
    bool shown = false;
    // The window is closed before it has been shown, so showModal must skip both the display and
    // the activation and return.
    events.load = [&] { view.close(); };
    events.activate = [&] { shown = true; };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "unload 1"}));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(UiFormsWin32, ButtonsAnswerClicksAndTheirAccessKeys) {
    struct Case {
        const char* name;
        std::function<void()> press;  // presses button 0, then button 1
    };
    // The clicks are sent and so handled while onActivate is still running; the keys are posted
    // and wait in the queue until messages are next processed. Small and capital letters must both
    // find the button.
    const Case cases[] = {
        {"BM_CLICK",
         [&] {
             SendMessageW(Button(window, 0), BM_CLICK, 0, 0);
             SendMessageW(Button(window, 1), BM_CLICK, 0, 0);
         }},
        {"Alt+S, Alt+X",
         [&] {
             PostAltKey(window, L's');
             PostAltKey(window, L'x');
         }},
        {"Alt+Shift+S, Alt+Shift+X",
         [&] {
             PostAltKey(window, L'S');
             PostAltKey(window, L'X');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same view is displayed once for each case, so the log has to start empty each time.
        events.log.clear();
        events.activate = c.press;
        events.button = [&](int index) {
            if (index == 1) view.close();  // as the job does for "終了(&X)"
        };
        view.showModal();
        EXPECT_EQ(events.log, (Log{"load", "activate", "button 0", "button 1", "unload 1"}));
    }
}

TEST_F(UiFormsWin32, AccessKeysWorkInTheJobsNestedWaits) {
    // The job waits for the server inside the send button's handler, passing pending
    // messages as it goes; Alt+X must reach the window meanwhile.
    tansaku::ui::RecordingServices fake(true);
    // Replaces the services until the end of the test. The scope is declared after the fake, so it
    // is gone before the fake is destroyed.
    tansaku::ui::ScopedServices scope(fake);
    bool waitEnded = false;
    events.activate = [&] { PostAltKey(window, L's'); };
    events.button = [&](int index) {
        if (index == 1) {
            view.close();
            return;
        }
        // The handler of button 0 is still running, so the loop in showModal cannot fetch this
        // key. Only the processPendingMessages calls below can deliver it, which nests the handler
        // of button 1 inside this one.
        PostAltKey(window, L'x');
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (view.isOpen() && std::chrono::steady_clock::now() < end) {
            // Sleeps until new input arrives, but for 10 ms at most, so the loop neither spins nor
            // stays asleep over a message that was already in the queue.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            tansaku::ui::services().processPendingMessages();
        }
        // Tells a close through Alt+X from running into the ten-second limit.
        waitEnded = !view.isOpen();
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "button 0", "button 1", "unload 1"}));
    EXPECT_TRUE(waitEnded);
    // Shows that the wait went through the replaced services, which count their passes.
    EXPECT_GT(fake.pendingPasses, 0);
}

TEST_F(UiFormsWin32, EscapeAndEnterDoNotCloseButTheCloseBoxDoes) {
    events.activate = [&] {
        // Posted messages are taken in order, so these three are handled ahead of SC_CLOSE.
        // IDCANCEL is the command that dialog handling makes of Escape, and a button pressed by
        // Enter would add an entry to the log.
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        // SC_CLOSE is the system command behind the close box, hence reason 0.
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 0"}));
}

TEST_F(UiFormsWin32, OneUnloadPerDisplayAndAClosedWindowShowsAgain) {
    events.activate = [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); };
    // The window is already closing when this runs, so the call must neither start a second unload
    // nor change the reason from 0 to 1.
    events.queryUnload = [&](int) { view.close(); };  // absorbed
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 0"}));

    events.log.clear();
    // Assigning null empties the function, so the second display runs without the nested close.
    events.queryUnload = nullptr;
    events.activate = [&] { view.close(); };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
}

TEST_F(UiFormsWin32, OtherWindowsWaitWhileItShowsAndAreEnabledAgain) {
    HWND host = MakeHostWindow();
    ASSERT_TRUE(IsWindowEnabled(host));
    bool hostEnabledMeanwhile = true;
    events.activate = [&] {
        // Sampled inside the activation, while the window is up; after showModal returns, the host
        // must be enabled again.
        hostEnabledMeanwhile = IsWindowEnabled(host) != FALSE;
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    view.showModal();
    EXPECT_FALSE(hostEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(host));
    // Removed so that later tests do not find another top-level window on this thread.
    DestroyWindow(host);
}

TEST_F(UiFormsWin32, AQuitEndsTheDisplayAndStaysForTheHost) {
    // The quit reaches the window's own modal loop first. That loop has to end the display,
    // reported as a close by the program, and leave the quit for the loop outside it.
    events.activate = [&] { PostQuitMessage(3); };
    view.showModal();
    EXPECT_EQ(events.log, (Log{"load", "activate", "unload 1"}));
    MSG message;
    // Finds the quit still waiting, with its exit code 3 in wParam. Removing it also keeps it from
    // ending the display in a later test.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(UiFormsWin32, ShowsTheHourglassWhileTheJobIsBusy) {
    tansaku::ui::RecordingServices fake(true);
    tansaku::ui::ScopedServices scope(fake);
    HCURSOR busy = nullptr, normal = nullptr;
    // Asks the window for its pointer as the system does when the mouse moves over the client
    // area: the low word of the last argument is the hit-test code, the high word the mouse
    // message.
    auto pointerOverWindow = [&] {
        // Cleared first, so that the result comes from the window's answer and not from an earlier
        // pointer.
        SetCursor(nullptr);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    events.activate = [&] {
        // The window must look up the busy state each time it is asked for a pointer, since the
        // state changes twice during a single activation.
        fake.setBusyPointer(true);
        busy = pointerOverWindow();
        fake.setBusyPointer(false);
        normal = pointerOverWindow();
        view.close();
    };
    view.showModal();
    EXPECT_EQ(busy, tansaku::ui::win32::SystemCursor(IDC_WAIT));
    EXPECT_EQ(normal, tansaku::ui::win32::SystemCursor(IDC_ARROW));
}

TEST(UiFormsWin32Factory, TheJobGetsTheWin32Window) {
    FakeEvents events;
    auto view = hikyaku::createSendWindow(events);
    auto* win32 = dynamic_cast<SendWindowWin32*>(view.get());
    ASSERT_NE(win32, nullptr);
    // The factory's window is real before showModal is called.
    EXPECT_TRUE(IsWindow(win32->window()));
    EXPECT_TRUE(view->canAskUser());
}
