/*
 * Picks the window services in force: a replacement set through ScopedServices comes first, then
 * the Qt ones while a QApplication with a screen exists, else the terminal ones. The choice is
 * made afresh on each services() call, so it follows the application's start and end.
 */
#include "app/ui/window_services.h"

#include <QApplication>
#include <QScreen>

#include "app/ui/qt_window_services.h"
#include "app/ui/terminal_window_services.h"

namespace tansaku::ui {

namespace {

WindowServices* replacement = nullptr;

}  // namespace

bool displayAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::primaryScreen() != nullptr;
}

WindowServices& services() {
    if (replacement) return *replacement;
    // Both live for the whole process; the busy state of each stays its own.
    static QtWindowServices qt;
    static TerminalWindowServices terminal;
    if (displayAvailable()) return qt;
    return terminal;
}

bool WindowServices::askPassword(const PasswordPrompt&, std::u16string&) { return false; }

// Scopes nest through previous_, so they must end in reverse order of their start.
ScopedServices::ScopedServices(WindowServices& replacementServices) : previous_(replacement) {
    replacement = &replacementServices;
}

ScopedServices::~ScopedServices() { replacement = previous_; }

}  // namespace tansaku::ui
