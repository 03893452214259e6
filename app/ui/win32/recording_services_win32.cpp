// The test double's real work on Win32: the thread's message queue and Win32 timers.
// Modal display is counted only (it takes Qt dialogs).
#include "app/ui/recording_services.h"
#include "app/ui/win32/win32_timer.h"
#include "app/ui/win32/win32_ui.h"

namespace tansaku::ui {

void RecordingServices::processPendingMessages() {
    ++pendingPasses;
    win32::ProcessPendingUiMessages();
}

void RecordingServices::showModal(QDialog&) { ++modalShows; }

std::unique_ptr<Timer> RecordingServices::createTimer() {
    return std::make_unique<win32::Win32Timer>();
}

}  // namespace tansaku::ui
