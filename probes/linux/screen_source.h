// SPDX-License-Identifier: MIT
#pragma once
// The screen size on Linux: the primary screen of the running GUI (its native pixel
// geometry, whatever scale the desktop applies) when
// the program has one; otherwise the first mode of the first connected display in
// /sys/class/drm; otherwise 0*0.

#include <optional>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The GUI's primary screen, or nullopt when no QGuiApplication runs. The probes ask it
// through the source that the program's window part sets (UseQtGuiScreen); the terminal
// faces set none and so need no GUI library.
using GuiScreenSource = std::optional<ScreenSize> (*)();
void SetGuiScreenSource(GuiScreenSource source);
std::optional<ScreenSize> screenFromGui();

// The Qt one (screen_source_qt.cpp, library tansaku_probes_qt), and its setting.
std::optional<ScreenSize> screenFromQtGui();
void UseQtGuiScreen();

// The first connected connector's preferred mode under <sys>/class/drm.
std::optional<ScreenSize> screenFromDrm(const LinuxRoots& roots);

ScreenSize readScreenSize(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
