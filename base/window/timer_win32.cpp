// SPDX-License-Identifier: MIT
#include "base/window/timer_win32.h"

#include <algorithm>
#include <map>

namespace tansaku::ui::win32 {

namespace {

// The running timers of this thread by id (timers live on the user-interface thread).
thread_local std::map<UINT_PTR, Win32Timer*> running;

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) { Win32Timer::Tick(id); }

}  // namespace

Win32Timer::Win32Timer() = default;

Win32Timer::~Win32Timer() { stop(); }

void Win32Timer::setInterval(int milliseconds) {
    interval_ = std::clamp(milliseconds, 0, 65535);
    restart();
}

int Win32Timer::interval() const { return interval_; }

void Win32Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

bool Win32Timer::enabled() const { return enabled_; }

void Win32Timer::setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void Win32Timer::stop() {
    if (!id_) return;
    KillTimer(nullptr, id_);
    running.erase(id_);
    id_ = 0;
}

void Win32Timer::restart() {
    stop();
    // A period of 0 keeps the timer enabled but silent.
    if (!enabled_ || interval_ <= 0) return;
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(interval_), TimerProc);
    if (!id) return;
    id_ = id;
    running[id] = this;
}

void Win32Timer::Tick(UINT_PTR id) {
    const auto found = running.find(id);
    if (found == running.end()) {
        // A tick of a period that has ended since: its timer is gone or restarted.
        KillTimer(nullptr, id);
        return;
    }
    // The handler may destroy this timer: work on a copy and touch nothing after it.
    auto handler = found->second->handler_;
    if (handler) handler();
}

}  // namespace tansaku::ui::win32
