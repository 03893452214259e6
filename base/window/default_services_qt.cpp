// SPDX-License-Identifier: MIT
// The services in force by default in a program that links Qt Widgets: the Qt ones
// while a QApplication with a screen runs, else the terminal ones.

#include <QApplication>
#include <QScreen>

#include "base/window/window_services.h"
#include "base/window/window_services_qt.h"
#include "base/window/window_services_terminal.h"

namespace tansaku::ui {

bool displayAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::primaryScreen() != nullptr;
}

WindowServices& defaultServices() {
    // Both live for the whole process; the busy state of each stays its own.
    static QtWindowServices qt;
    static TerminalWindowServices terminal;
    if (displayAvailable()) return qt;
    return terminal;
}

}  // namespace tansaku::ui
