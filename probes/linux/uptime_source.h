// SPDX-License-Identifier: MIT
#pragma once
// Time since the system started, in milliseconds: the boot-time clock, which keeps
// counting while the machine sleeps; /proc/uptime when that clock cannot be read.

#include <cstdint>
#include <optional>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

std::uint64_t readUptimeMs(const LinuxRoots& roots);

// The first figure of /proc/uptime ("653.17 9710.12") in milliseconds.
std::optional<std::uint64_t> uptimeFromProc(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
