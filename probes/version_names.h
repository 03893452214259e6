// SPDX-License-Identifier: MIT
#pragma once
// Which Windows a version record names: the platform name and build text of WinVer and
// WinVer_Original, and the five yes/no tests. Pure functions of the record and of the
// result of the call that filled it (0 = the call failed).

#include <cstdint>
#include <string>

#include "probes/win_records.h"

namespace tansaku::probes {

enum class PlatformNames {
    Fine,    // WinVer: "Windows 95", "Windows Me", "Windows 98", "Windows NT", "Windows 2000",
             // "Windows 10", "Windows 11"
    Coarse,  // WinVer_Original: "Windows 95/98", "Windows NT/2000"
};

// The four outputs of WinVer; outputs a path does not write keep the caller's value.
void applyVersionRecord(int callResult, const win::OSVERSIONINFOA& record, PlatformNames names,
                        std::int16_t& intMajor, std::int16_t& intMinor, std::u16string& strPlatform,
                        std::u16string& strBuild);

// The build text of the Windows 95 family: A "." B "950" field "Build:" number.
std::u16string win9xBuildText(const win::OSVERSIONINFOA& record);

// The service-pack field as text, all 128 bytes, NUL characters included.
std::u16string fullServicePackField(const win::OSVERSIONINFOA& record);

bool isWin95(int callResult, const win::OSVERSIONINFOA& record);
bool isWin98(int callResult, const win::OSVERSIONINFOA& record);
bool isWinME(int callResult, const win::OSVERSIONINFOA& record);
bool isWinNT4(int callResult, const win::OSVERSIONINFOA& record);
bool isWin2000(int callResult, const win::OSVERSIONINFOA& record);

}  // namespace tansaku::probes
