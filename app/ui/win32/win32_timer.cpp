#include "app/ui/win32/win32_timer.h"

#include <algorithm>
#include <map>

namespace tansaku::ui::win32 {

namespace {

// The running timers of this thread by id (timers live on the user-interface thread).
thread_local std::map<UINT_PTR, Win32Timer*> running;
thread_local UINT_PTR lastId = 0;

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        Win32Timer::Tick(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Sink() {
    thread_local HWND sink = nullptr;
    if (sink && IsWindow(sink)) return sink;
    static const wchar_t className[] = L"TansakuTimerSink";
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = SinkProc;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = className;
    RegisterClassExW(&kind);  // fails harmlessly when registered already
    sink = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance,
                           nullptr);
    return sink;
}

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
    KillTimer(Sink(), id_);
    running.erase(id_);
    id_ = 0;
}

void Win32Timer::restart() {
    stop();
    // A period of 0 keeps the timer enabled but silent.
    if (!enabled_ || interval_ <= 0) return;
    HWND sink = Sink();
    if (!sink) return;
    UINT_PTR id = ++lastId;
    if (id == 0) id = ++lastId;
    if (!SetTimer(sink, id, static_cast<UINT>(interval_), nullptr)) return;
    id_ = id;
    running[id] = this;
}

void Win32Timer::Tick(UINT_PTR id) {
    const auto found = running.find(id);
    if (found == running.end()) {
        // A tick of a period that has ended since: its timer is gone or restarted.
        KillTimer(Sink(), id);
        return;
    }
    // The handler may destroy this timer: work on a copy and touch nothing after it.
    auto handler = found->second->handler_;
    if (handler) handler();
}

}  // namespace tansaku::ui::win32
