// SPDX-License-Identifier: MIT
#include "probes/linux/uptime_source.h"

#include <time.h>

#include <string>

#include "probes/linux/checked_math.h"
#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

// "653.17 9710.12" is cut to "653.17"; 653 gives 653000 ms, then the digits 1 and 7 add 100 and
// 70, for 653170. Saturating arithmetic keeps a huge figure from wrapping round to a small one.
std::optional<std::uint64_t> uptimeFromProc(const LinuxRoots& roots) {
    const auto line = readFirstLine(roots.proc + "/uptime");
    if (!line) return std::nullopt;
    std::string_view figure = trimSpace(*line);
    figure = figure.substr(0, figure.find(' '));
    const auto dot = figure.find('.');
    const auto seconds = parseUnsigned(figure.substr(0, dot));
    if (!seconds) return std::nullopt;
    std::uint64_t ms = saturatingMul(*seconds, std::uint64_t{1000});
    if (dot != std::string_view::npos) {
        // At most three digits are taken, so scale runs through 100, 10 and 1; finer digits are
        // dropped, not rounded.
        std::string_view fraction = figure.substr(dot + 1, 3);
        std::uint64_t scale = 100;
        for (char c : fraction) {
            if (c < '0' || c > '9') break;
            ms = saturatingAdd(ms, static_cast<std::uint64_t>(c - '0') * scale);
            scale /= 10;
        }
    }
    return ms;
}

// The clock belongs to the running machine, whatever the roots say; they matter only for the
// fallback. 0 means that neither source gave a time.
std::uint64_t readUptimeMs(const LinuxRoots& roots) {
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
               static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    }
    return uptimeFromProc(roots).value_or(0);
}

}  // namespace tansaku::probes::linuxfs
