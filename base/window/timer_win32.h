// SPDX-License-Identifier: MIT
#pragma once
// The Timer of the Win32 window services: a thread timer (SetTimer without a window, with
// a timer procedure), so that its ticks arrive in every message loop of the thread (the
// program's, a message box's, a pass of pending messages) and no window class outlives
// the module that registered it. Every start is a new thread timer; the id of one that
// ended is forgotten, so that a late tick of it is dropped.

#include <windows.h>

#include <functional>

#include "base/window/window_services.h"

namespace tansaku::ui::win32 {

class Win32Timer final : public Timer {
  public:
    Win32Timer();
    ~Win32Timer() override;
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;

    void setInterval(int milliseconds) override;
    int interval() const override;
    void setEnabled(bool enabled) override;
    bool enabled() const override;
    void setHandler(std::function<void()> handler) override;

    // The tick of the thread timer `id` (called by its timer procedure).
    static void Tick(UINT_PTR id);

  private:
    void restart();
    void stop();

    std::function<void()> handler_;
    int interval_ = 0;
    bool enabled_ = false;
    UINT_PTR id_ = 0;  // while running
};

}  // namespace tansaku::ui::win32
