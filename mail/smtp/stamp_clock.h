// SPDX-License-Identifier: MIT
#pragma once
// What a message's Date and Message-ID are made from that only the platform knows: the
// time now (local and UTC, with the local offset) and the host's name. One implementation
// per platform: stamp_clock_posix.cpp, stamp_clock_win32.cpp.

#include <ctime>
#include <string>

namespace hikyaku {

struct StampClock {
    std::tm local{};
    std::tm utc{};
    long offsetSeconds = 0;  // local time minus UTC
    std::string hostName;    // ASCII, or empty when the name is not plain ASCII
};

StampClock ReadStampClock();

}  // namespace hikyaku
