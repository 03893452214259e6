// SPDX-License-Identifier: MIT
#include <QApplication>

#include "mail/forms/gui_side.h"
#include "mail/forms/send_window_qt.h"

namespace hikyaku {

namespace {

// Gathers the Widgets-dependent steps, from creating the QApplication to building the send dialog,
// into one function table that callers reach through QtGuiSide.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

bool displayAvailable() { return tansaku::ui::displayAvailable(); }

tansaku::ui::WindowServices& services() { return tansaku::ui::services(); }

std::unique_ptr<SendWindowView> createDialog(SendWindowEvents& events) {
    return std::make_unique<SendWindowQt>(events);
}

}  // namespace

const GuiSide& QtGuiSide() {
    // Built on the first call and shared afterwards; the initialisers are positional, so their
    // order must match GuiSide.
    static const GuiSide side{makeApplication, displayAvailable, services, createDialog};
    return side;
}

}  // namespace hikyaku
