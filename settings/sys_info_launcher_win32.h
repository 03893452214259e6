// SPDX-License-Identifier: MIT
#pragma once
// The about box's "ｼｽﾃﾑ情報(&S)..." button on Windows: the system-information tool the
// registry names.
//
//   GetKeyValue         one registry value as text (a key opened for reading only)
//   FindMsInfoTool      which program to start, from the two registry locations
//   StartSysInfo        finds it and starts it, or shows "現時点ではｼｽﾃﾑ情報を使用できません"
//
// The search, in order (both keys under HKEY_LOCAL_MACHINE):
//   1. the value "PATH" of "SOFTWARE\Microsoft\Shared Tools\MSINFO": the program at that
//      path, chosen without testing it first (if it does not start, the box says so);
//   2. the value "MSINFO" of "SOFTWARE\Microsoft\Shared Tools Location": the folder, whose
//      "MSINFO32.EXE" is chosen when that file exists.
// The settings file's SysInfoPath is Linux's: a copy of the settings file carried from
// a Linux machine does not name a program here.

// clang-format off
#include <windows.h>
// clang-format on

#include <functional>
#include <optional>
#include <string>

#include "settings/sys_info_launcher.h"

namespace tansaku {

inline constexpr char16_t MsInfoKey[] = u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char16_t MsInfoLocationKey[] = u"SOFTWARE\\Microsoft\\Shared Tools Location";

// Reads the value `SubKeyRef` of the key `KeyName` under `KeyRoot`; false with an empty
// `KeyVal` when the key cannot be opened for reading or the value cannot be read.
//   REG_SZ          `KeyVal` = the text, up to its first NUL (a text stored without
//                   a NUL is whole)
//   REG_EXPAND_SZ   the same, with its %VARIABLES% filled in
//   REG_DWORD       "&h", the `KeyVal` passed in, then each of the value's bytes from the
//                   last to the first in upper-case hexadecimal without leading zeros
//                   (the last byte dropped when it is 0): 01 00 00 00 gives "&h001"
//   any other type  `KeyVal` as passed in
// The key is opened with KEY_READ, so an ordinary user, who may read these keys but not
// write them, gets the answer too.
bool GetKeyValue(HKEY KeyRoot, const std::u16string& KeyName, const std::u16string& SubKeyRef,
                 std::u16string& KeyVal);

// What StartSysInfo asks of the machine, so that a test can answer in its place.
struct MsInfoSources {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::function<bool(HKEY, const std::u16string&, const std::u16string&, std::u16string&)>
        getKeyValue = GetKeyValue;
    // Whether a file of that full name exists (a file, not a folder).
    std::function<bool(const std::u16string& file)> fileExists;
};

// The program to start, or nothing when neither location names one.
std::optional<std::u16string> FindMsInfoTool(const MsInfoSources& sources);

// Finds the program and starts it with `start`; when there is none or it does not
// start, shows the box (OK only, no icon, caption "Tansaku").
void StartSysInfo(const MsInfoSources& sources, const ProgramStarter& start);

// The sources of this machine: its registry and its files.
MsInfoSources MachineMsInfoSources();

}  // namespace tansaku
