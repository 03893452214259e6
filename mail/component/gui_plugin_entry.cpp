// SPDX-License-Identifier: MIT
// libhikyaku-gui.so: the Widgets half of the component, loaded by libhikyaku. Its one
// export hands the library the table of what it offers.

#include "mail/forms/gui_side.h"

extern "C" __attribute__((visibility("default"))) const hikyaku::GuiSide* HikyakuGuiSide1() {
    return &hikyaku::QtGuiSide();
}
