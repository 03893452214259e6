// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "mail/smtp/stamp_clock.h"

namespace hikyaku {

StampClock ReadStampClock() {
    StampClock clock;
    const std::time_t now = std::time(nullptr);
    ::localtime_s(&clock.local, &now);
    ::gmtime_s(&clock.utc, &now);
    // The local calendar time read as if it were UTC, less the time itself: the offset.
    std::tm local = clock.local;
    const std::time_t asUtc = ::_mkgmtime(&local);
    if (asUtc != static_cast<std::time_t>(-1)) clock.offsetSeconds = static_cast<long>(asUtc - now);
    // The DNS name of the host; only a plain ASCII name can stand in a Message-ID.
    wchar_t name[256] = {};
    DWORD size = 256;
    if (::GetComputerNameExW(ComputerNameDnsFullyQualified, name, &size)) {
        for (DWORD i = 0; i < size; ++i) {
            if (name[i] == 0 || name[i] > 0x7E) {
                clock.hostName.clear();
                break;
            }
            clock.hostName += static_cast<char>(name[i]);
        }
    }
    return clock;
}

}  // namespace hikyaku
