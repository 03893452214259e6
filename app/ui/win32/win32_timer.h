#pragma once
// The Timer of the Win32 window services: SetTimer on one hidden message-only window of
// the thread, so that its ticks arrive in every message loop (the program's, a message
// box's, a pass of pending messages). Each start takes a fresh timer id, so that a tick
// of an earlier period that is still queued is recognised and dropped.

#include <windows.h>

#include <functional>

#include "app/ui/window_services.h"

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

    // The tick of timer id `id` on the sink window (called by its window procedure).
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
