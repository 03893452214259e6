// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "mail/smtp/stamp_clock.h"

namespace hikyaku {

// Breaks a single time() reading into local and UTC calendar fields, so both describe the same
// instant, and adds the local zone's offset in seconds and the host name.
StampClock ReadStampClock() {
    StampClock clock;
    const std::time_t now = std::time(nullptr);
    ::localtime_r(&now, &clock.local);
    ::gmtime_r(&now, &clock.utc);
    clock.offsetSeconds = clock.local.tm_gmtoff;
    // One byte stays out of gethostname's reach, so the zeroed array ends in NUL even when the
    // name is cut.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) clock.hostName = host;
    return clock;
}

}  // namespace hikyaku
