// SPDX-License-Identifier: MIT
#include "base/window/window_services.h"
#include "mail/forms/gui_side.h"
#include "mail/forms/send_window_terminal.h"

namespace hikyaku {

// Picks the Qt dialog only when the services report a display and LoadedGuiSide returns non-null;
// either one failing gives the terminal form.
std::unique_ptr<SendWindowView> createSendWindow(SendWindowEvents& events) {
    if (tansaku::ui::services().hasDisplay()) {
        if (const GuiSide* gui = LoadedGuiSide()) return gui->createSendWindow(events);
    }
    return std::make_unique<SendWindowTerminal>(events);
}

}  // namespace hikyaku
