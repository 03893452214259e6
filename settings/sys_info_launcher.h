// SPDX-License-Identifier: MIT
#pragma once
// The about box's "ｼｽﾃﾑ情報(&S)..." button: finding and starting a system-information
// tool of this desktop.
//
//   FindSysInfoTool   which tool to start, a pure function of its sources (tables test it)
//   StartSysInfo      finds the tool on this machine and starts it detached; when none
//                     can be started, the box "現時点ではｼｽﾃﾑ情報を使用できません"
//
// The search, in order:
//   1. the program named by the key SysInfoPath of section [Tansaku] in the settings
//      file, when the key holds a value: it is chosen without testing it first, and if
//      it cannot be started the box says so (a configured tool is never silently
//      replaced by another);
//   2. the first of KnownSysInfoTools found as a startable file in a folder of PATH,
//      folders searched in PATH order for each tool in turn. Empty and relative PATH
//      entries are skipped, so nothing is started from whatever folder is current.
//
// That is the search on Linux. Windows has its own, through the registry
// (sys_info_launcher_win32.h); StartSysInfo() and StartDetached are each platform's.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku {

// Graphical system-information and system-monitor tools, most detailed first.
inline constexpr std::array<std::u16string_view, 7> KnownSysInfoTools = {
    u"hardinfo",          u"gnome-system-monitor", u"ksysguard", u"plasma-systemmonitor",
    u"xfce4-taskmanager", u"mate-system-monitor",  u"lxtask",
};

struct SysInfoSources {
    std::u16string settingsPath;  // the value of SysInfoPath, empty when not set
    std::u16string pathVariable;  // PATH: folders separated by ":"
    // Whether a full file name is a file this process can start (exists, executable).
    std::function<bool(const std::u16string& file)> canStart;
};

// The full file name of the tool to start, or nothing when there is none.
std::optional<std::u16string> FindSysInfoTool(const SysInfoSources& sources);

// Starts `program` as a process of its own that goes on when Tansaku ends; false when
// it could not be started.
using ProgramStarter = std::function<bool(const std::u16string& program)>;

// Finds the tool in `sources` and starts it with `start`; when there is no tool or it
// does not start, shows the box (OK only, no icon, caption "Tansaku").
void StartSysInfo(const SysInfoSources& sources, const ProgramStarter& start);

// The box "現時点ではｼｽﾃﾑ情報を使用できません" (OK only, no icon, caption "Tansaku").
void ShowSysInfoUnavailable();

// The same on this machine: SysInfoPath from the settings file named by IniFilePath,
// the process's PATH, an executable regular file as the test, a detached start.
void StartSysInfo();

// The sources and starter of this machine, for callers that pass them on.
SysInfoSources MachineSysInfoSources();
bool StartDetached(const std::u16string& program);

}  // namespace tansaku
