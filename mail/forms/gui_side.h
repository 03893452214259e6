// SPDX-License-Identifier: MIT
#pragma once
// The Qt Widgets half of the component: the QApplication, the Qt window services and the
// send dialog. The library itself links Qt Core alone, so that a job without a window
// starts without loading Widgets, Gui and their X, GL and font libraries; the Widgets
// half lives in the plug-in libhikyaku-gui.so in the library's private folder (hikyaku/
// beside the library) and is loaded only when
// a window can be shown (a display answered, or the host runs a QApplication).
//
//   LoadGuiSide    loads the Widgets half once; null when it cannot be had
//   LoadedGuiSide  the Widgets half when loaded already, else null (never loads)
//
// Two providers, chosen at link time: gui_side_plugin.cpp (the library: dlopen of the
// plug-in found next to the library) and gui_side_linked.cpp (programs and tests that
// link the Widgets half in).

#include <QCoreApplication>
#include <memory>

#include "base/window/window_services.h"
#include "mail/forms/send_window_view.h"

namespace hikyaku {

struct GuiSide {
    // The QApplication of a job whose host runs none; argc and argv outlive it.
    std::unique_ptr<QCoreApplication> (*makeApplication)(int& argc, char** argv);
    // Whether a QApplication with a screen runs.
    bool (*displayAvailable)();
    // The Qt window services (valid while displayAvailable).
    tansaku::ui::WindowServices& (*services)();
    std::unique_ptr<SendWindowView> (*createSendWindow)(SendWindowEvents& events);
};

// The table of the Widgets half (gui_side_qt.cpp).
const GuiSide& QtGuiSide();

const GuiSide* LoadGuiSide();
const GuiSide* LoadedGuiSide();

// The plug-in's path from the library's folder (a folder of its own, where a distribution
// keeps a library's plug-ins) and the name of its one export.
inline constexpr char GuiPluginFileName[] = "hikyaku/libhikyaku-gui.so";
inline constexpr char GuiPluginEntry[] = "HikyakuGuiSide1";

}  // namespace hikyaku
