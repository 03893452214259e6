// SPDX-License-Identifier: MIT
// The test double's real work on Win32: the thread's message queue and Win32 timers.
// Modal display runs the Win32 services' own modal loop.
#include "base/window/native_window_win32.h"
#include "base/window/recording_services.h"
#include "base/window/timer_win32.h"
#include "base/window/ui_win32.h"

namespace tansaku::ui {

void RecordingServices::processPendingMessages() {
    ++pendingPasses;
    win32::ProcessPendingUiMessages();
}

void RecordingServices::showModal(NativeWindow dialog) {
    ++modalShows;
    win32::RunModalLoop(HwndOf(dialog));
}

std::unique_ptr<Timer> RecordingServices::createTimer() {
    return std::make_unique<win32::Win32Timer>();
}

}  // namespace tansaku::ui
