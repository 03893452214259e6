// SPDX-License-Identifier: MIT
// The services in force by default in a program of terminal faces alone (tansaku's own
// executable, whose window is a module of its own): the terminal ones; there is no display.

#include "base/window/window_services.h"
#include "base/window/window_services_terminal.h"

namespace tansaku::ui {

bool displayAvailable() { return false; }

WindowServices& defaultServices() {
    static TerminalWindowServices terminal;
    return terminal;
}

}  // namespace tansaku::ui
