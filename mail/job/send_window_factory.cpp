/*
 * Chooses the form of the send window each time one is made: Qt when a display exists, otherwise
 * the terminal.
 */
#include "app/ui/window_services.h"
#include "mail/job/send_window_qt.h"
#include "mail/job/send_window_terminal.h"

namespace hikyaku {

std::unique_ptr<SendWindowView> createSendWindow(SendWindowEvents& events) {
    if (tansaku::ui::services().hasDisplay()) return std::make_unique<SendWindowQt>(events);
    return std::make_unique<SendWindowTerminal>(events);
}

}  // namespace hikyaku
