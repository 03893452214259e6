// SPDX-License-Identifier: MIT
#pragma once
// The help system: on Linux the program's own help window showing its HTML help pages
// (help_system.cpp); on Windows the HTML help viewer showing them compiled into
// Tansaku.chm (help_system_win32.cpp).
//
//   HelpFilePath   the application's help file path (the contents page)
//   HelpContents   opens or raises the help window at the contents page, returns at once
//   HelpQuit       closes the help window

#include <string>

namespace tansaku {

std::u16string& HelpFilePath();
void HelpContents();
void HelpQuit();

}  // namespace tansaku
