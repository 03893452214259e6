// SPDX-License-Identifier: MIT
#pragma once
// Whether a window can be shown in this process, decided by opening the display as the
// toolkit would. Qt ends the whole process when it cannot open the display it chose (a
// stale ":N", a remote "host:0" that does not answer), so the component and the hikyaku
// program make a QApplication only once a connection has been made here.
//
//   ProbeDisplay   an X display (through libxcb) or a Wayland one (through
//                  libwayland-client), both loaded at run time: a host without them
//                  simply has no display

#include <string>
#include <vector>

namespace hikyaku {

struct DisplayChoice {
    bool usable = false;
    // The platform to ask Qt for ("xcb" or "wayland"); empty to keep the one named in
    // QT_QPA_PLATFORM (offscreen, vnc, ... need no display to be trusted).
    std::string platform;
    // When none is usable, why: the displays that were named and tried but did not
    // answer ("DISPLAY=:99", "WAYLAND_DISPLAY=wayland-1"), and the platforms whose display
    // is named but whose Qt plug-in is not installed ("xcb"). Both empty: none was named.
    std::vector<std::string> silent;
    std::vector<std::string> withoutPlugin;
};

DisplayChoice ProbeDisplay();

}  // namespace hikyaku
