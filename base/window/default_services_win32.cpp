// SPDX-License-Identifier: MIT
#include "base/window/window_services_win32.h"

namespace tansaku::ui {

// A Windows session always has a desktop to show windows on.
bool displayAvailable() { return true; }

WindowServices& defaultServices() {
    static win32::Win32WindowServices services;
    return services;
}

}  // namespace tansaku::ui
