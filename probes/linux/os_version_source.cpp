// SPDX-License-Identifier: MIT
#include "probes/linux/os_version_source.h"

#include <sys/utsname.h>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// The leading decimal number of text, consuming it; nullopt when there is none.
std::optional<std::uint32_t> takeNumber(std::string_view& text) {
    std::size_t n = 0;
    std::uint64_t value = 0;
    // Nine digits at most keep the value at 999999999 or less, which fits 32 bits; further digits
    // stay in text for the caller.
    while (n < text.size() && text[n] >= '0' && text[n] <= '9' && n < 9) {
        value = value * 10 + static_cast<std::uint64_t>(text[n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return static_cast<std::uint32_t>(value);
}

std::string prettyName(const LinuxRoots& roots) {
    for (const std::string& path : {roots.etc + "/os-release", roots.usr + "/lib/os-release"}) {
        if (auto text = readFile(path)) {
            // The first file that can be read decides: if it lacks PRETTY_NAME, the copy under usr
            // is not consulted.
            if (auto name = keyValue(*text, "PRETTY_NAME", '=')) return *name;
            return "Linux";  // the documented default of os-release
        }
    }
    return "Linux";
}
}  // namespace

int readVersionRecord(const LinuxRoots& roots, win::OSVERSIONINFOA& record) {
    // /proc first (it follows the roots); without it the kernel answers uname(2) itself.
    std::optional<std::string> release = readFirstLine(roots.proc + "/sys/kernel/osrelease");
    std::optional<std::string> kernel = readFirstLine(roots.proc + "/sys/kernel/ostype");
    if (!release || !kernel) {
        utsname u{};
        if (::uname(&u) == 0) {
            // Only the missing value is filled in, so one that came from the roots is not replaced
            // by the running kernel's.
            if (!release) release = std::string(u.release);
            if (!kernel) kernel = std::string(u.sysname);
        }
    }
    if (!release) return 0;
    std::string_view rest = trimSpace(*release);
    const auto major = takeNumber(rest);
    // The major number is the one part that must be there. The record is still untouched here, so
    // a return of 0 leaves it as the caller passed it.
    if (!major) return 0;
    std::uint32_t minor = 0, patch = 0;
    // Minor and patch are optional: "6.10-rc1" gives 6 and 10, then stops at "-rc1" with patch 0.
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
        minor = takeNumber(rest).value_or(0);
        if (rest.starts_with('.')) {
            rest.remove_prefix(1);
            patch = takeNumber(rest).value_or(0);
        }
    }
    record.dwMajorVersion = *major;
    record.dwMinorVersion = minor;
    record.dwBuildNumber = patch;
    record.dwPlatformId = win::VER_PLATFORM_LINUX;
    copyField(record.szCSDVersion, linuxTextToAnsi(prettyName(roots)));
    const std::string_view name = kernel ? trimSpace(*kernel) : std::string_view();
    // An ostype that is missing or blank is recorded as "Linux".
    copyField(record.szPlatformName, linuxTextToAnsi(name.empty() ? "Linux" : name));
    return 1;
}

}  // namespace tansaku::probes::linuxfs
