// SPDX-License-Identifier: MIT
// The test double's real work on Qt: pending messages and timers on Qt's event loop, and
// a dialog's own nested loop when a QApplication exists.
#include <QApplication>
#include <QDialog>

#include "base/window/native_window_qt.h"
#include "base/window/recording_services.h"
#include "base/window/timer_qt.h"

namespace tansaku::ui {

void RecordingServices::processPendingMessages() {
    ++pendingPasses;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RecordingServices::showModal(NativeWindow dialog) {
    ++modalShows;
    auto* shown = qobject_cast<QDialog*>(WidgetOf(dialog));
    if (shown && qobject_cast<QApplication*>(QCoreApplication::instance())) shown->exec();
}

std::unique_ptr<Timer> RecordingServices::createTimer() { return std::make_unique<QtTimer>(); }

}  // namespace tansaku::ui
