/*
 * Stands in for the window services in tests: calls are noted in public lists and counters, and
 * answers come from values the test sets beforehand. The busy flag is shared, so a message box or
 * password prompt clears it as well as setBusyPointer.
 */
#include "app/ui/recording_services.h"

#include <QApplication>
#include <QDialog>

#include "app/ui/qt_timer.h"

namespace tansaku::ui {

RecordingServices::RecordingServices() : display_(displayAvailable()) {}

RecordingServices::RecordingServices(bool display) : display_(display) {}

void RecordingServices::messageBox(const MessageBoxCall& box) {
    // Noted before the flag is cleared, or it would always read false.
    busyBeforeBox.push_back(busy_);
    busy_ = false;
    boxes.push_back(box);
    if (onMessageBox) {
        // The copy keeps the handler alive if it replaces onMessageBox while running.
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
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RecordingServices::showModal(QDialog& dialog) {
    ++modalShows;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) dialog.exec();
}

std::unique_ptr<Timer> RecordingServices::createTimer() { return std::make_unique<QtTimer>(); }

bool RecordingServices::hasDisplay() const { return display_; }

bool RecordingServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    passwordPrompts.push_back(prompt);
    // An unset answer acts as a cancelled prompt and leaves `password` untouched.
    if (!passwordAnswer) return false;
    password = *passwordAnswer;
    return true;
}

}  // namespace tansaku::ui
