// SPDX-License-Identifier: MIT
// The test double's recording, on every platform. What it does for real (pending
// messages, timers, modal display) is the platform's: recording_services_qt.cpp,
// win32/recording_services_win32.cpp.
#include "base/window/recording_services.h"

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

bool RecordingServices::hasDisplay() const { return display_; }

bool RecordingServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    passwordPrompts.push_back(prompt);
    if (!passwordAnswer) return false;
    password = *passwordAnswer;
    return true;
}

}  // namespace tansaku::ui
