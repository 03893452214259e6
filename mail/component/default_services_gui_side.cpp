// SPDX-License-Identifier: MIT
// The services in force by default inside the library: the Qt ones of the Widgets half
// once it is loaded and a QApplication with a screen runs on this thread, else the
// terminal ones. Widgets can only be used on the application's own thread: a job that a
// host runs on a worker thread gets the terminal form and boxes.

#include <QCoreApplication>
#include <QThread>

#include "base/window/window_services.h"
#include "base/window/window_services_terminal.h"
#include "mail/forms/gui_side.h"

namespace tansaku::ui {

namespace {

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

}  // namespace

bool displayAvailable() {
    const hikyaku::GuiSide* gui = hikyaku::LoadedGuiSide();
    return gui && onApplicationThread() && gui->displayAvailable();
}

WindowServices& defaultServices() {
    static TerminalWindowServices terminal;
    const hikyaku::GuiSide* gui = hikyaku::LoadedGuiSide();
    if (gui && onApplicationThread() && gui->displayAvailable()) return gui->services();
    return terminal;
}

}  // namespace tansaku::ui
