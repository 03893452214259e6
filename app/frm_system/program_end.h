// SPDX-License-Identifier: MIT
#pragma once
// The end of the program once its main window has unloaded: the toolkit's event loop
// is asked to return `status` (Qt: QCoreApplication::exit; Win32: WM_QUIT).

namespace tansaku {

void EndProgram(int status);

}  // namespace tansaku
