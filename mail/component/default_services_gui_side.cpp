// SPDX-License-Identifier: MIT
// The services in force by default inside the library: the Qt ones of the Widgets half
// once it is loaded and a QApplication with a screen runs, else the terminal ones.

#include "base/window/window_services.h"
#include "base/window/window_services_terminal.h"
#include "mail/forms/gui_side.h"

namespace tansaku::ui {

bool displayAvailable() {
    const hikyaku::GuiSide* gui = hikyaku::LoadedGuiSide();
    return gui && gui->displayAvailable();
}

WindowServices& defaultServices() {
    static TerminalWindowServices terminal;
    const hikyaku::GuiSide* gui = hikyaku::LoadedGuiSide();
    if (gui && gui->displayAvailable()) return gui->services();
    return terminal;
}

}  // namespace tansaku::ui
