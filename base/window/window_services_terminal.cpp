// SPDX-License-Identifier: MIT
#include "base/window/window_services_terminal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "base/window/native_window_qt.h"
#include "base/window/terminal_secret.h"
#include "base/window/terminal_text.h"
#include "base/window/timer_qt.h"

namespace tansaku::ui {

void TerminalWindowServices::messageBox(const MessageBoxCall& box) {
    busy_ = false;
    writeTerminalLine(
        box.caption.empty() ? QString() : QString::fromStdU16String(box.caption + u": "),
        QString::fromStdU16String(box.text));
}

void TerminalWindowServices::setBusyPointer(bool busy) { busy_ = busy; }

bool TerminalWindowServices::busyPointer() const { return busy_; }

void TerminalWindowServices::processPendingMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TerminalWindowServices::showModal(NativeWindow dialog) {
    // Run through the dialog's exec slot, so that these services need Qt Core alone (the
    // mail component links no Widgets); a dialog exists only where Widgets is loaded.
    const QCoreApplication* app = QCoreApplication::instance();
    QObject* shown = WidgetOf(dialog);
    if (shown && app && app->inherits("QApplication") && shown->inherits("QDialog")) {
        QMetaObject::invokeMethod(shown, "exec");
    }
}

std::unique_ptr<Timer> TerminalWindowServices::createTimer() { return std::make_unique<QtTimer>(); }

bool TerminalWindowServices::hasDisplay() const { return false; }

bool TerminalWindowServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    const QString question = terminalSafe(QString::fromStdU16String(
        (prompt.caption.empty() ? std::u16string() : prompt.caption + u": ") + prompt.text));
    return ReadTerminalSecret(question.toStdU16String(), password);
}

}  // namespace tansaku::ui
