// The test double on Win32: as recording_services.cpp, with the Win32 message queue and
// timers in place of Qt's event loop. Modal display is counted only (it takes Qt dialogs).
#include "app/ui/recording_services.h"
#include "app/ui/win32/win32_timer.h"
#include "app/ui/win32/win32_ui.h"

namespace tansaku::ui {

RecordingServices::RecordingServices() : display_(displayAvailable()) {}

RecordingServices::RecordingServices(bool display) : display_(display) {}

void RecordingServices::messageBox(const MessageBoxCall& box) {
    busyBeforeBox.push_back(busy_);
    busy_ = false;
    boxes.push_back(box);
    if (onMessageBox) {
        auto handler = onMessageBox;
        handler(box);
    }
}

void RecordingServices::setBusyPointer(bool busy) {
    pointerChanges.push_back(busy);
    busy_ = busy;
}

bool RecordingServices::busyPointer() const { return busy_; }

void RecordingServices::processPendingMessages() {
    ++pendingPasses;
    win32::ProcessPendingUiMessages();
}

void RecordingServices::showModal(QDialog&) { ++modalShows; }

std::unique_ptr<Timer> RecordingServices::createTimer() {
    return std::make_unique<win32::Win32Timer>();
}

bool RecordingServices::hasDisplay() const { return display_; }

bool RecordingServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    passwordPrompts.push_back(prompt);
    if (!passwordAnswer) return false;
    password = *passwordAnswer;
    return true;
}

}  // namespace tansaku::ui
