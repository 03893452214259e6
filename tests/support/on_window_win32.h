// SPDX-License-Identifier: MIT
#pragma once
// For tests that work a modal Win32 window while its loop runs:
//   ThreadWindow(caption)   the shown top-level window of this caption that belongs to the
//                           calling thread (tests of other processes share Wine's desktop)
//   OnWindow(caption, act)  runs `act` once on that window, from the thread's timer, which
//                           ticks in every modal loop; a window of the caption still open
//                           after 15 s is closed, so that a test fails instead of hanging
//   PlaceIn(window, control), Inside(inner, outer)   a control's rectangle in a window's
//                           client coordinates, and whether one rectangle lies in another
//   TakeFocus(top, control, give)  calls `give` until `control` has the focus: another
//                           test's process may hold the foreground of the shared desktop,
//                           so `top` is brought forward before each try

#include <windows.h>

#include <functional>
#include <string>

#include "base/window/timer_win32.h"

namespace testsupport {

inline RECT PlaceIn(HWND window, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

inline bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline HWND ThreadWindow(const wchar_t* caption) {
    struct Search {
        const wchar_t* caption;
        HWND found;
    } search{caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t text[256] = {};
            GetWindowTextW(window, text, 256);
            if (std::wstring(text) == s->caption && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline bool TakeFocus(HWND top, HWND control, const std::function<void()>& give) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        SetForegroundWindow(top);
        SetActiveWindow(top);
        give();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetFocus() == control) return true;
        Sleep(20);
    }
    return false;
}

class OnWindow {
  public:
    OnWindow(const wchar_t* caption, std::function<void(HWND)> act)
        : caption_(caption), act_(std::move(act)) {
        timer_.setHandler([this] { tick(); });
        timer_.setInterval(50);
        timer_.setEnabled(true);
    }
    bool ran() const { return ran_; }

  private:
    void tick() {
        HWND window = ThreadWindow(caption_);
        if (++ticks_ > 300) {
            if (window) PostMessageW(window, WM_CLOSE, 0, 0);
            timer_.setEnabled(false);
            return;
        }
        if (!window) return;
        timer_.setEnabled(false);
        ran_ = true;
        act_(window);
    }

    const wchar_t* caption_;
    std::function<void(HWND)> act_;
    tansaku::ui::win32::Win32Timer timer_;
    int ticks_ = 0;
    bool ran_ = false;
};

}  // namespace testsupport
