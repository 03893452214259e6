// SPDX-License-Identifier: MIT
#include "mail/forms/send_window_win32.h"

namespace hikyaku {

// Windows always has a desktop: the job shows its dialog.
std::unique_ptr<SendWindowView> createSendWindow(SendWindowEvents& events) {
    return std::make_unique<SendWindowWin32>(events);
}

}  // namespace hikyaku
