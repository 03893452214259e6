// SPDX-License-Identifier: MIT
#pragma once
// The processor on Linux: count and active mask from the online CPU list, type from the
// architecture (x86-64 gives 8664, as the platform reports 64-bit processors), level =
// CPU family, revision = model (high byte) and stepping (low byte) from /proc/cpuinfo;
// the clock from cpufreq's base (rated) frequency or else its maximum, else the "cpu MHz" of
// /proc/cpuinfo.

#include <cstdint>
#include <optional>

#include "probes/linux/linux_roots.h"
#include "probes/win_records.h"

namespace tansaku::probes::linuxfs {

void readSystemInfo(const LinuxRoots& roots, win::SYSTEM_INFO& record);

// The clock in whole MHz, or nullopt when nothing reports one.
std::optional<std::uint32_t> readProcessorMHz(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
