// SPDX-License-Identifier: MIT
#pragma once
// Whether a window can be shown in this process, decided by opening the display as the
// toolkit would. Qt ends the whole process when it cannot open the display it chose (a
// stale ":N", a remote "host:0" that does not answer), so the component and the hikyaku
// program make a QApplication only once a connection has been made here.
//
//   ProbeDisplay          an X display (through libxcb) or a Wayland one (through
//                         libwayland-client), both loaded at run time: a host without
//                         them simply has no display
//   ReleaseProbedDisplay  closes the X connection the last check kept open, once the
//                         toolkit has its own
//
// An X server resets itself when its last client leaves, and a client that connects
// meanwhile waits for the whole reset (a tenth of a second on a bare server). So the
// connection that answered stays open while its DisplayChoice lives, or until released.

#include <memory>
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
    // The X connection that answered, open until this goes or ReleaseProbedDisplay is
    // called; empty for any other display.
    std::unique_ptr<void, void (*)(void*)> connection{nullptr, nullptr};
};

DisplayChoice ProbeDisplay();
void ReleaseProbedDisplay();

}  // namespace hikyaku
