// SPDX-License-Identifier: MIT
#include "app/frm_system/program_end.h"

#include <QCoreApplication>

namespace tansaku {

void EndProgram(int status) { QCoreApplication::exit(status); }

}  // namespace tansaku
