// SPDX-License-Identifier: MIT
// The Widgets half linked into the program itself: always there.

#include "mail/forms/gui_side.h"

namespace hikyaku {

const GuiSide* LoadGuiSide() { return &QtGuiSide(); }
const GuiSide* LoadedGuiSide() { return &QtGuiSide(); }

}  // namespace hikyaku
