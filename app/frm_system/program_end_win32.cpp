// SPDX-License-Identifier: MIT
#include "app/frm_system/program_end.h"

#include <windows.h>

namespace tansaku {

void EndProgram(int status) { PostQuitMessage(status); }

}  // namespace tansaku
