#include "app/ui/win32/win32_window_services.h"

namespace tansaku::ui {

// A Windows session always has a desktop to show windows on.
bool displayAvailable() { return true; }

WindowServices& defaultServices() {
    static win32::Win32WindowServices services;
    return services;
}

}  // namespace tansaku::ui
