// SPDX-License-Identifier: MIT
// The Win32 window services under Wine's null graphics driver: message boxes as they show
// (text, caption, icon, owner), the busy pointer, timers, a pass of pending messages, the
// password prompt, a modal window's loop, and which services are in force.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "base/window/native_window_win32.h"
#include "base/window/recording_services.h"
#include "base/window/timer_win32.h"
#include "base/window/ui_win32.h"
#include "base/window/window_services.h"
#include "base/window/window_services_win32.h"

using namespace tansaku::ui;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the thread's messages until `done` holds or `limitMs` have passed.
bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
    // The steady clock does not jump when the system time is changed, so the limit holds.
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && Clock::now() < end) {
        // Without handles this waits for messages alone, for 10 ms at most. The thread does not
        // spin, and `done` is asked again even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        win32::ProcessPendingUiMessages();
    }
    // Asked once more after the loop, so a condition met by the very last pass still counts when
    // the time has run out.
    return done();
}

void RunFor(int ms) {
    // The condition never holds, so the whole time passes while messages are served. A plain sleep
    // would keep timers from firing and make the checks for silence worthless.
    RunUntil([] { return false; }, ms);
}

std::u16string ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    // `GetClassNameW` returns 0 on failure, which gives an empty string here and so matches no
    // class asked for.
    return win32::FromWide(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The visible dialogs of this thread whose caption is `caption`.
HWND FindDialog(const std::u16string& caption) {
    // The callback is passed as a plain function pointer and cannot capture anything, so the
    // caption goes in and the window comes out through this struct, whose address travels in the
    // LPARAM.
    struct Search {
        std::u16string caption;
        HWND found = nullptr;
    } search{caption};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            // `#32770` is the class Windows gives to its dialog boxes, message boxes included. The
            // visibility test skips a dialog that has been created but not yet shown.
            if (IsWindowVisible(window) && ClassOf(window) == u"#32770" &&
                win32::WindowText(window) == search->caption) {
                search->found = window;
                // FALSE ends the enumeration, so the first match wins. If there is none, `found`
                // stays null and callers try again on their next tick.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a message box showed while it was up.
struct SeenBox {
    std::u16string caption, text;
    HICON icon = nullptr;  // the icon its picture control shows (none: null)
    HWND owner = nullptr;
    // Both flags start as the opposite of what the test expects, so that a value left unset fails
    // it.
    bool ownerEnabled = true;
    bool busy = true;
};

// The text of a box is the static control that holds neither the icon nor a button's
// text: the longest static text of the box.
std::u16string BoxText(HWND box) {
    std::u16string longest;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != u"Static") continue;
        const std::u16string text = win32::WindowText(child);
        // Only a strictly longer text replaces the one held, so the first of two equal ones is
        // kept. A box without static text gives an empty string.
        if (text.size() > longest.size()) longest = text;
    }
    return longest;
}

HICON BoxIcon(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != u"Static" || !IsWindowVisible(child)) continue;
        // The static types are numbers in the low bits of the style and not single flags, so the
        // whole field is masked out and compared.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
        return reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    }
    return nullptr;
}

// A plain top-level window of the test, standing for the host program's window.
HWND MakeHostWindow() {
    static const wchar_t className[] = L"TansakuTestHost";
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = DefWindowProcW;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = className;
    // Later calls find the class already registered and this one fails. The result is not checked,
    // because the first registration lasts as long as the process and serves them too.
    RegisterClassExW(&kind);
    HWND host = CreateWindowExW(0, className, L"ホスト", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                nullptr, nullptr, kind.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    // A message box takes its owner from the thread's active window, so the tests rely on this one
    // being active.
    SetActiveWindow(host);
    return host;
}

// A window that counts the WM_APP messages it gets.
struct CountingWindow {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP) {
            // Messages sent during creation arrive before the pointer is stored. They are not
            // WM_APP and go to the default procedure, so the null pointer is never used.
            auto* counts =
                reinterpret_cast<std::vector<WPARAM>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            counts->push_back(wParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    CountingWindow() {
        static const wchar_t className[] = L"TansakuTestCounter";
        WNDCLASSEXW kind{};
        kind.cbSize = sizeof kind;
        kind.lpfnWndProc = Proc;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = className;
        RegisterClassExW(&kind);
        // A message-only window is never shown and gets no broadcasts, yet it receives posted
        // messages like any other window.
        window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 kind.hInstance, nullptr);
        // The window keeps the address of this object's own vector, so a `CountingWindow` must
        // stay where it was built, neither copied nor moved.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
    }
    // The body of a destructor runs before the members go, so the window is gone before the vector
    // it points to.
    ~CountingWindow() { DestroyWindow(window); }
    HWND window;
    std::vector<WPARAM> received;
};

// Takes a WM_QUIT out of the queue, if one is there.
std::optional<WPARAM> TakeQuit() {
    MSG message;
    // The filter lets through nothing but WM_QUIT, so other messages stay queued. `wParam` is the
    // exit code that was given to `PostQuitMessage`.
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return message.wParam;
    return std::nullopt;
}

}  // namespace

TEST(UiServicesWin32, MessageBoxShowsItsTextCaptionAndIconOwnedByTheActiveWindow) {
    struct Case {
        MessageIcon icon;
        LPCSTR systemIcon;  // null: no icon
        bool hostActive;    // else the thread has no active window: the box has no owner
    };
    const Case cases[] = {
        {MessageIcon::Exclamation, IDI_EXCLAMATION, true},
        {MessageIcon::Information, IDI_INFORMATION, true},
        {MessageIcon::None, nullptr, true},
        {MessageIcon::Information, IDI_INFORMATION, false},
    };
    win32::Win32WindowServices services;
    for (const Case& c : cases) {
        // The trace number holds the icon in its tens and the active state in its last digit.
        SCOPED_TRACE(static_cast<int>(c.icon) * 10 + c.hostActive);
        HWND host = MakeHostWindow();
        ASSERT_TRUE(host);
        ASSERT_EQ(GetActiveWindow(), host);
        HWND other = nullptr;
        if (!c.hostActive) {
            // A window of the thread that is not active: only task-modality makes it wait.
            other = host;
            // With `host` null, the owner check further down expects a box without an owner, so
            // one comparison serves both kinds of case.
            host = nullptr;
            SetActiveWindow(nullptr);
            ASSERT_EQ(GetActiveWindow(), nullptr);
        }
        // The window that has to be disabled while the box is up, whether it owns the box or not.
        HWND waiting = host ? host : other;
        const MessageBoxCall call{u"接続できませんでした！\r\n二行目", u"メール送信", c.icon};
        std::optional<SeenBox> seen;
        // The box runs its own loop on this thread: a timer there finds it and answers it.
        win32::Win32Timer answer;
        answer.setHandler([&] {
            HWND box = FindDialog(call.caption);
            // Ticks before the box appears do nothing, and once it has been noted a further tick
            // must not answer it again.
            if (!box || seen) return;
            SeenBox got;
            got.caption = win32::WindowText(box);
            got.text = BoxText(box);
            got.icon = BoxIcon(box);
            got.owner = GetWindow(box, GW_OWNER);
            got.ownerEnabled = IsWindowEnabled(waiting) != FALSE;
            got.busy = services.busyPointer();
            seen = got;
            answer.setEnabled(false);
            // Posted and not sent, so this handler returns to the box's loop before the box
            // closes. WM_COMMAND with IDOK is what a press of the OK button delivers.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        answer.setInterval(50);
        answer.setEnabled(true);
        // Set before each box, so an idle pointer while it is up can only come from the call
        // itself.
        services.setBusyPointer(true);
        services.messageBox(call);  // returns only once dismissed
        ASSERT_TRUE(seen.has_value()) << "the box was never found";
        EXPECT_EQ(seen->caption, call.caption);
        EXPECT_EQ(seen->text, u"接続できませんでした！\r\n二行目");
        if (c.systemIcon) {
            // The constant's type follows the build's character set, so the resource number is
            // repacked for the wide call. The system's stock icons are shared, so the handles can
            // be compared directly.
            EXPECT_EQ(
                seen->icon,
                LoadIconW(nullptr, MAKEINTRESOURCEW(reinterpret_cast<ULONG_PTR>(c.systemIcon))));
        } else {
            EXPECT_EQ(seen->icon, nullptr);
        }
        EXPECT_EQ(seen->owner, host);
        EXPECT_FALSE(seen->ownerEnabled) << "the caller's windows must wait for the box";
        EXPECT_FALSE(seen->busy) << "the hourglass is put away before a box";
        // The window that was disabled during the box must take input again once the call has
        // returned.
        EXPECT_TRUE(IsWindowEnabled(waiting));
        // `waiting` is the window made in this round in both kinds of case, while `host` may be
        // null by now.
        DestroyWindow(waiting);
    }
}

TEST(UiServicesWin32, BusyPointerIsTheHourglassUntilRestored) {
    win32::Win32WindowServices services;
    ScopedServices scope(services);
    // A known pointer to start from: the restore at the end is checked against this arrow.
    SetCursor(win32::SystemCursor(IDC_ARROW));
    services.setBusyPointer(true);
    // One `false` must undo both calls, so the second must not take the hourglass for the pointer
    // to restore.
    services.setBusyPointer(true);  // does not stack
    EXPECT_TRUE(services.busyPointer());
    EXPECT_EQ(GetCursor(), win32::SystemCursor(IDC_WAIT));
    EXPECT_EQ(win32::CurrentPointer(), win32::SystemCursor(IDC_WAIT));
    services.setBusyPointer(false);
    EXPECT_FALSE(services.busyPointer());
    EXPECT_EQ(GetCursor(), win32::SystemCursor(IDC_ARROW));
    EXPECT_EQ(win32::CurrentPointer(), win32::SystemCursor(IDC_ARROW));
}

TEST(UiServicesWin32, TimerFiresRepeatedlyUntilDisabled) {
    win32::Win32WindowServices services;
    auto timer = services.createTimer();
    int fired = 0;
    timer->setHandler([&] { ++fired; });
    timer->setInterval(30);
    EXPECT_FALSE(timer->enabled());
    // Four periods of 30 ms, long enough for a timer that was wrongly running to show itself.
    RunFor(120);
    EXPECT_EQ(fired, 0) << "a timer not enabled never fires";
    timer->setEnabled(true);
    // Three ticks show that the timer repeats; a single one could come from a one-shot timer.
    ASSERT_TRUE(RunUntil([&] { return fired >= 3; }));
    timer->setEnabled(false);
    // Noted after disabling, since more than three ticks may have come by then. The five periods
    // that follow must add none.
    const int stoppedAt = fired;
    RunFor(150);
    EXPECT_EQ(fired, stoppedAt);
}

TEST(UiServicesWin32, EnablingAgainStartsAFreshPeriod) {
    win32::Win32WindowServices services;
    auto timer = services.createTimer();
    constexpr int period = 400;
    std::vector<Clock::time_point> fires;
    timer->setHandler([&] { fires.push_back(Clock::now()); });
    timer->setInterval(period);
    timer->setEnabled(true);
    const Clock::time_point first = Clock::now();
    // Runs 300 of the 400 ms. A timer that ignored the second enable would tick about 100 ms after
    // it, far below the 370 ms asked for further down.
    RunFor(period * 3 / 4);
    timer->setEnabled(true);  // already enabled: the period starts again
    const Clock::time_point again = Clock::now();
    // Ticks from before the restart do not end the wait; one has to come after `again`.
    ASSERT_TRUE(RunUntil([&] { return !fires.empty() && fires.back() > again; }));
    // Every tick lies a whole period after the start it belongs to (the timer's own
    // granularity allowed for); none comes from the period that was cut short.
    constexpr auto slack = std::chrono::milliseconds(30);
    for (const Clock::time_point at : fires) {
        // If the run above took longer than planned, a tick may rightly belong to the first
        // period, so each is measured from the start that precedes it.
        const Clock::time_point start = at >= again ? again : first;
        EXPECT_GE(at - start, std::chrono::milliseconds(period) - slack);
    }
    timer->setInterval(period);  // a new period while enabled: also a fresh start
    const Clock::time_point changed = Clock::now();
    // Ticks already collected are left out, so that `back()` below is one that came after the
    // change.
    const std::size_t before = fires.size();
    ASSERT_TRUE(RunUntil([&] { return fires.size() > before; }));
    EXPECT_GE(fires.back() - changed, std::chrono::milliseconds(period) - slack);
}

TEST(UiServicesWin32, PeriodZeroNeverFiresAndPeriodsAreClamped) {
    win32::Win32WindowServices services;
    auto timer = services.createTimer();
    int fired = 0;
    timer->setHandler([&] { ++fired; });
    timer->setInterval(0);
    timer->setEnabled(true);
    RunFor(200);
    EXPECT_EQ(fired, 0);
    // The enabled state is separate from firing: the timer reports enabled although no tick can
    // come.
    EXPECT_TRUE(timer->enabled()) << "period 0 keeps the timer enabled, silent";

    const std::pair<int, int> clamps[] = {
        {-5, 0}, {0, 0}, {65535, 65535}, {70000, 65535}, {10, 10}};
    for (const auto& [given, kept] : clamps) {
        // Values outside 0 to 65535 move to the nearer end: -5 becomes 0 and 70000 becomes 65535,
        // while 10 stays as it is. The timer is still enabled, but no messages run in this loop.
        timer->setInterval(given);
        EXPECT_EQ(timer->interval(), kept) << given;
    }
    timer->setEnabled(false);
}

TEST(UiServicesWin32, HandlerMayDisableOrDestroyItsTimer) {
    win32::Win32WindowServices services;
    int disabledFired = 0;
    auto disabling = services.createTimer();
    disabling->setHandler([&] {
        ++disabledFired;
        disabling->setEnabled(false);
    });
    int destroyedFired = 0;
    auto destroyed = services.createTimer();
    destroyed->setHandler([&] {
        // Counted before the reset, because the running handler and its captures may go with the
        // timer. Nothing may use them after that.
        ++destroyedFired;
        destroyed.reset();
    });
    disabling->setInterval(20);
    destroyed->setInterval(20);
    disabling->setEnabled(true);
    destroyed->setEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return disabledFired > 0 && destroyedFired > 0; }));
    // More than seven periods of 20 ms, so a tick that was still on its way, or a timer not really
    // stopped, would raise the counts.
    RunFor(150);
    EXPECT_EQ(disabledFired, 1);
    EXPECT_EQ(destroyedFired, 1);
    EXPECT_FALSE(destroyed);
}

TEST(UiServicesWin32, PendingMessagesRunOnceAndAQuitStaysForTheHost) {
    struct Case {
        const char* name;
        std::function<void()> pass;
    };
    win32::Win32WindowServices real;
    RecordingServices recording(true);
    const Case cases[] = {
        {"win32", [&] { real.processPendingMessages(); }},
        {"recording double", [&] { recording.processPendingMessages(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingWindow counter;
        // The numbers travel in `wParam`, so the comparison below checks the order as well as the
        // count.
        for (WPARAM i = 1; i <= 3; ++i) PostMessageW(counter.window, WM_APP, i, 0);
        // A pass that simply removed and dispatched messages would swallow this quit, and the
        // host's loop would then never end.
        PostQuitMessage(7);
        c.pass();
        EXPECT_EQ(counter.received, (std::vector<WPARAM>{1, 2, 3}));
        EXPECT_EQ(TakeQuit(), std::optional<WPARAM>(7))
            << "the host's loop must still see the quit";
        // The quit must be there once only; a pass that posted it a second time would leave
        // another behind.
        EXPECT_EQ(TakeQuit(), std::nullopt);
        // Nothing waiting: the pass returns at once.
        c.pass();
        // Still three, so the second pass delivered nothing twice.
        EXPECT_EQ(counter.received.size(), 3u);
    }
    // Only one of the two cases uses the double, and it makes two passes, the idle one included.
    EXPECT_EQ(recording.pendingPasses, 2);
}

TEST(UiServicesWin32, PasswordPromptGivesWhatWasTypedOrNothingWhenCancelled) {
    struct Case {
        const char* name;
        int button;  // IDOK or IDCANCEL
        bool given;
    };
    const Case cases[] = {{"ok", IDOK, true}, {"cancel", IDCANCEL, false}};
    win32::Win32WindowServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PasswordPrompt prompt{u"smtp.example.jp のパスワード", u"メール設定"};
        std::u16string shownText;
        bool hidden = false;
        win32::Win32Timer answer;
        answer.setHandler([&] {
            HWND dialog = FindDialog(prompt.caption);
            if (!dialog) return;
            // Disabled before the click, since the dialog's own loop runs this timer and a later
            // tick must not answer twice.
            answer.setEnabled(false);
            shownText = win32::WindowText(GetDlgItem(dialog, win32::PasswordTextId));
            HWND field = GetDlgItem(dialog, win32::PasswordFieldId);
            hidden = (GetWindowLongW(field, GWL_STYLE) & ES_PASSWORD) != 0;
            // Filled in for both buttons, so that the cancelled round proves the typed text is
            // thrown away.
            SetWindowTextW(field, L"秘密pass");
            // Sent and not posted, so the button has handled the click by the time this returns.
            SendMessageW(GetDlgItem(dialog, c.button), BM_CLICK, 0, 0);
        });
        answer.setInterval(50);
        answer.setEnabled(true);
        // Not empty on purpose: after Cancel the caller's string must be untouched, not cleared.
        std::u16string password = u"before";
        services.setBusyPointer(true);
        EXPECT_EQ(services.askPassword(prompt, password), c.given);
        EXPECT_EQ(shownText, prompt.text);
        EXPECT_TRUE(hidden) << "what is typed is not shown";
        EXPECT_EQ(password, c.given ? u"秘密pass" : u"before");
        EXPECT_FALSE(services.busyPointer());
    }
}

TEST(UiServicesWin32, ShowModalRunsUntilTheWindowGoesWithItsOwnerDisabled) {
    struct Case {
        const char* name;
        bool quitMeanwhile;  // a WM_QUIT arrives while the window is up
    };
    win32::Win32WindowServices real;
    RecordingServices recording(true);
    // Both services go through the same rounds, so the double is held to the behaviour of the real
    // one. The casts give the list a common element type.
    for (WindowServices* services : {static_cast<WindowServices*>(&real),
                                     static_cast<WindowServices*>(&recording)}) {
        for (const Case c : {Case{"closed", false}, Case{"quit meanwhile", true}}) {
            SCOPED_TRACE(c.name);
            HWND host = MakeHostWindow();
            // A ready-made class saves registering one. The style lacks WS_VISIBLE, so the window
            // is seen on the screen only if `showModal` shows it.
            HWND dialog = CreateWindowExW(0, L"STATIC", L"モーダル", WS_POPUP | WS_CAPTION, 20, 20,
                                          200, 100, host, nullptr, GetModuleHandleW(nullptr),
                                          nullptr);
            ASSERT_NE(dialog, nullptr);
            bool shown = false, ownerDisabled = false;
            win32::Win32Timer end;
            end.setHandler([&] {
                // Each round needs a single tick. Disabled first, so that it cannot post a second
                // quit or touch a destroyed window.
                end.setEnabled(false);
                shown = IsWindowVisible(dialog) != FALSE;
                ownerDisabled = IsWindowEnabled(host) == FALSE;
                if (c.quitMeanwhile) {
                    // The window is left standing here, so `showModal` has to return because of
                    // the quit and not because the window went.
                    PostQuitMessage(5);
                } else {
                    DestroyWindow(dialog);
                }
            });
            end.setInterval(30);
            end.setEnabled(true);
            services->showModal(tansaku::NativeWindowOf(dialog));
            EXPECT_TRUE(shown);
            EXPECT_TRUE(ownerDisabled);
            EXPECT_TRUE(IsWindowEnabled(host)) << "the owner is enabled again";
            // Code 5 must still be in the queue after the quit round. After the other round the
            // queue must hold no quit at all.
            EXPECT_EQ(TakeQuit(), c.quitMeanwhile ? std::optional<WPARAM>(5) : std::nullopt)
                << "a quit stays for the host's loop";
            // In the closed round the timer has already destroyed the window, and in the quit
            // round it may still be there.
            if (IsWindow(dialog)) DestroyWindow(dialog);
            DestroyWindow(host);
        }
        // No window: nothing to wait for.
        services->showModal({});
    }
    // Two rounds and the call without a window, which the double counts as well.
    EXPECT_EQ(recording.modalShows, 3);
}

TEST(UiServicesWin32, Win32ServicesAreInForceUnlessReplaced) {
    EXPECT_TRUE(displayAvailable());
    EXPECT_NE(dynamic_cast<win32::Win32WindowServices*>(&services()), nullptr);
    EXPECT_TRUE(services().hasDisplay());
    RecordingServices fake;
    EXPECT_TRUE(fake.hasDisplay()) << "the double follows displayAvailable by default";
    {
        // The double is declared outside this block, so it outlives its time in force and its
        // records can be read afterwards.
        ScopedServices scope(fake);
        EXPECT_EQ(&services(), &fake);
        // Nothing here would answer a real box, so the call returns only because the double shows
        // none.
        services().messageBox({u"本文", u"メール送信", MessageIcon::Information});
        auto timer = services().createTimer();
        int fired = 0;
        timer->setHandler([&] { ++fired; });
        timer->setInterval(20);
        timer->setEnabled(true);
        EXPECT_TRUE(RunUntil([&] { return fired > 0; })) << "the double's timers are real";
    }
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, u"メール送信");
    // The end of the scope has put the real services back in force.
    EXPECT_NE(dynamic_cast<win32::Win32WindowServices*>(&services()), nullptr);
}
