// SPDX-License-Identifier: MIT
#include "probes/version_names.h"

#include <cmath>

#include "probes/probe_text.h"

namespace tansaku::probes {

// Turns a filled version record into a platform name, a build text and yes/no answers about single
// Windows versions. applyVersionRecord chooses by platform id first and by major and minor number
// second, and takes the build text from win9xBuildText or from the raw service-pack field. The
// yes/no tests read the record through fields, which narrows the numbers the same way, so names
// and tests judge the same values. Nothing is kept between calls.
std::u16string fullServicePackField(const win::OSVERSIONINFOA& record) {
    return ansiField(record.szCSDVersion.data(), record.szCSDVersion.size());
}

// Build 950 gives 950 / 256 = 3.71, rounded to 4; bit 0x100 is set in 950 (0x3B6), so the text
// starts "4.256950", then comes the whole field with its NULs, then "Build:950".
std::u16string win9xBuildText(const win::OSVERSIONINFOA& record) {
    // Read as signed: a build number with its top bit set is written as a negative number.
    const auto build = static_cast<std::int32_t>(record.dwBuildNumber);
    // build / 256 as a real number, rounded half away from zero; 0 is written as nothing.
    const auto a = static_cast<std::int64_t>(std::round(static_cast<double>(build) / 256.0));
    std::u16string text = a == 0 ? std::u16string() : decimal(a);
    text += u".";
    if (record.dwBuildNumber & 0x100u) text += u"256";
    text += u"950";
    text += fullServicePackField(record);
    text += u"Build:";
    text += decimal(build);
    return text;
}

void applyVersionRecord(int callResult, const win::OSVERSIONINFOA& record, PlatformNames names,
                        std::int16_t& intMajor, std::int16_t& intMinor, std::u16string& strPlatform,
                        std::u16string& strBuild) {
    // A failed call resets the numbers and the name but leaves strBuild as the caller passed it.
    if (callResult == 0) {
        intMajor = 0;
        intMinor = 0;
        strPlatform.clear();
        return;
    }
    // Just the low 16 bits count, so a major of 65540 would be treated as 4.
    intMajor = static_cast<std::int16_t>(record.dwMajorVersion);
    intMinor = static_cast<std::int16_t>(record.dwMinorVersion);
    const std::int64_t major = intMajor;
    const std::int64_t minor = intMinor;
    // Id 0 writes the name and no build text; an id without a case writes neither, though the two
    // numbers are already set.
    switch (record.dwPlatformId) {
        case 0:
            strPlatform = u"Windows " + decimal(major) + u"." + decimal(minor);
            break;
        case 1:
            if (names == PlatformNames::Coarse) {
                strPlatform = u"Windows 95/98";
            } else if (major == 4 && minor == 0) {
                strPlatform = u"Windows 95";
            } else if (major == 4 && minor == 90) {
                // 4.90 has to be tested before the wider 4.x test below, which would name it
                // Windows 98.
                strPlatform = u"Windows Me";
            } else if (major > 4 || (major == 4 && minor > 0)) {
                strPlatform = u"Windows 98";
            }
            strBuild = win9xBuildText(record);
            break;
        case win::VER_PLATFORM_LINUX: {
            std::u16string name =
                trimNull(ansiField(record.szPlatformName.data(), record.szPlatformName.size()));
            // The Linux name comes from the record itself; "Linux" stands in when that field
            // starts with a NUL.
            strPlatform = name.empty() ? std::u16string(u"Linux") : std::move(name);
            strBuild = fullServicePackField(record);
            break;
        }
        case 2:
            if (names == PlatformNames::Coarse) {
                strPlatform = u"Windows NT/2000";
            } else if (major == 4) {
                strPlatform = u"Windows NT";
            } else if (major == 5) {
                strPlatform = u"Windows 2000";
            } else if (major == 10) {
                // Windows 10 and 11 share major 10; 11 starts at build 22000.
                strPlatform = record.dwBuildNumber >= 22000 ? u"Windows 11" : u"Windows 10";
            }
            // The build text is written even when no name above matched, as with major 6, where
            // strPlatform keeps the caller's value.
            strBuild = fullServicePackField(record);
            break;
        default:
            break;
    }
}

namespace {
struct Fields {
    std::int64_t platform, major, minor;
};
// The platform id widens from unsigned and is never negative here; major and minor pass through 16
// bits as in applyVersionRecord.
Fields fields(const win::OSVERSIONINFOA& r) {
    return {r.dwPlatformId, static_cast<std::int16_t>(r.dwMajorVersion),
            static_cast<std::int16_t>(r.dwMinorVersion)};
}
}  // namespace

// The tests want a call result of exactly 1, while applyVersionRecord accepts any value but 0.
bool isWin95(int callResult, const win::OSVERSIONINFOA& record) {
    const auto f = fields(record);
    return callResult == 1 && f.platform == 1 && f.major == 4 && f.minor == 0;
}

bool isWin98(int callResult, const win::OSVERSIONINFOA& record) {
    const auto f = fields(record);
    // The first clause does not look at the Windows platform; a Linux kernel 4.x is still
    // no Windows at all.
    if (record.dwPlatformId == win::VER_PLATFORM_LINUX) return false;
    // 4.10 on platform 1 passes by the first clause. So does 4.90, which isWinME accepts too: the
    // two answers do not exclude each other.
    return callResult == 1 && ((f.major == 4 && f.minor > 0) || (f.major > 4 && f.platform == 1));
}

bool isWinME(int callResult, const win::OSVERSIONINFOA& record) {
    const auto f = fields(record);
    return callResult == 1 && f.platform == 1 && f.major == 4 && f.minor == 90;
}

bool isWinNT4(int callResult, const win::OSVERSIONINFOA& record) {
    const auto f = fields(record);
    return callResult == 1 && f.platform == 2 && f.major == 4;
}

bool isWin2000(int callResult, const win::OSVERSIONINFOA& record) {
    const auto f = fields(record);
    return callResult == 1 && f.platform == 2 && f.major == 5;
}

}  // namespace tansaku::probes
