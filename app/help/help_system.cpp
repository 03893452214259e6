// SPDX-License-Identifier: MIT
#include "app/help/help_system.h"

#include <QApplication>
#include <QString>

#include "app/help/help_window.h"
#include "base/window/window_services.h"

namespace tansaku {

void HelpContents() {
    // Without a display there is no window to show; the terminal face has its --help.
    if (!ui::displayAvailable()) return;
    HelpWindow* window = OpenHelpWindow();
    if (!window) window = new HelpWindow;  // deletes itself when closed
    window->showContents(QString::fromStdU16String(HelpFilePath()));
}

void HelpQuit() {
    if (HelpWindow* window = OpenHelpWindow()) window->close();
}

}  // namespace tansaku
