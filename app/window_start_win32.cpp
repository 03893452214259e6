// SPDX-License-Identifier: MIT
// Tansaku.exe without a terminal option: Main's steps, then the main window (the shared
// SystemWindow with its Win32 view) and the thread's message loop until the window has
// ended the program (WM_QUIT). The settings dialog and the about box open from it.
#include "app/window_start_win32.h"

#include <windows.h>

#include <memory>

#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_win32.h"
#include "app/start_up/start_up.h"
#include "app/terminal/command_line.h"
#include "base/window/ui_win32.h"

namespace tansaku {

int RunMainWindow(const CommandLine& line) {
    if (!PrepareProgram(line.settingsFile, false)) return 1;
    int status = 0;
    {
        SystemWindow window([](SystemWindowEvents& events) {
            return std::make_unique<SystemWindowWin32>(events);
        });
        window.Show();
        MSG message;
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) ui::win32::DispatchUiMessage(message);
        status = got == 0 ? static_cast<int>(message.wParam) : 1;
    }
    return status;
}

}  // namespace tansaku
