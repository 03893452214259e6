// SPDX-License-Identifier: MIT
#pragma once
// Asking the person at the terminal for a secret without echoing what they type: the
// question on the terminal itself (not standard output or error, which may be a pipe),
// one line read back. One implementation per platform: terminal_secret_posix.cpp
// (/dev/tty with echo turned off), terminal_secret_win32.cpp (the console).

#include <string>

namespace tansaku::ui {

// True with the line typed (without its line end) in `answer`; false when there is no
// terminal to ask or input ended before a line did. The caller wipes `answer`.
bool ReadTerminalSecret(const std::u16string& question, std::u16string& answer);

}  // namespace tansaku::ui
