// SPDX-License-Identifier: MIT
#pragma once
// Tansaku.exe without a terminal option: the main window, until the program ends.

#include "app/terminal/command_line.h"

namespace tansaku {

// The program's exit status.
int RunMainWindow(const CommandLine& line);

}  // namespace tansaku
