// SPDX-License-Identifier: MIT
// PLACEHOLDER until the Win32 main window is wired here: the window's logic (SystemWindow)
// is shared and builds for Windows, its Win32 view (frm_system/system_window_win32.h) is
// still to be joined to it. Until then the program says so in a box, names the terminal
// options that work, and ends with 69 (the window is unavailable).
#include "app/window_start_win32.h"

#include "app/start_up/start_up.h"
#include "app/terminal/command_line.h"
#include "base/window/window_services.h"
#include "settings/settings_file.h"

namespace tansaku {

namespace {

constexpr char16_t NoWindowYet[] =
    u"この Tansaku.exe にはまだメインウィンドウがありません。\r\n"
    u"コマンドプロンプトから Tansaku.exe --report (レポート)、--json、--send (メール送信) "
    u"を使ってください。";

}  // namespace

int RunMainWindow(const CommandLine& line) {
    if (!PrepareProgram(line.settingsFile, false)) return 1;
    ui::services().messageBox(
        {NoWindowYet, std::u16string(ApplicationTitle), ui::MessageIcon::Exclamation});
    return ExitUnavailable;
}

}  // namespace tansaku
