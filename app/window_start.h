// SPDX-License-Identifier: MIT
#pragma once
// The window part of tansaku, a module of its own (libtansaku-window.so) that the program
// loads only when it opens its window, so that the terminal faces (--report, --json,
// --send) start without Qt Widgets, Qt Gui and what they bring.
//
//   WindowStart         what the program hands the module: its arguments, the command
//                       line it read and the platform its display check chose
//   TansakuWindowMain   the module's one export: runs the window until the program ends
//   StartWindow         the program's side: loads the module from the program's own
//                       library folder and calls it; false when it cannot be loaded

#include <string>

#include "app/terminal/command_line.h"

namespace tansaku {

struct WindowStart {
    char* programName;        // argv[0]
    const CommandLine* line;  // the command line, read and checked
    const char* platform;     // the Qt platform that answered, "" for Qt's own choice
    // Called once Qt has its own connection to the display: the program's check closes
    // the one it kept open (set by StartWindow).
    void (*displayConnected)() = nullptr;
};

inline constexpr char WindowModuleFileName[] = "libtansaku-window.so";
inline constexpr char WindowModuleEntry[] = "TansakuWindowMain";

// The exit status of the program in `status`; false (and a Japanese text in `error`)
// when the module is missing or is not this program's.
bool StartWindow(const WindowStart& start, int& status, std::u16string& error);

}  // namespace tansaku

extern "C" int TansakuWindowMain(const tansaku::WindowStart* start);
