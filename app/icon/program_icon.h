// SPDX-License-Identifier: MIT
#pragma once
// The application icon (every size of the icon theme's pictures), for the windows' title
// bars and the task bar, from the pixels built into the program: nothing is read or decoded
// at the start.
#include <QIcon>

namespace tansaku {

QIcon ProgramIcon();

}  // namespace tansaku
