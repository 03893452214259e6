// SPDX-License-Identifier: MIT
// The help file path on its own: the start-up sets it in the terminal faces too, which
// have no help window (help_system.cpp, with Qt Widgets).

#include "app/help/help_system.h"

namespace tansaku {

std::u16string& HelpFilePath() {
    static std::u16string path;
    return path;
}

}  // namespace tansaku
