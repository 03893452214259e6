// SPDX-License-Identifier: MIT
#pragma once
// The processor on Linux: count and active mask from the online CPU list, type from the
// architecture (x86-64 gives 8664, as the platform reports 64-bit processors; no other
// record of Linux carries a type of the old table, so every one goes by its own name),
// level = CPU family, revision = model (high byte) and stepping (low byte) from /proc/cpuinfo;
// the clock from cpufreq's base (rated) frequency or else its maximum, else the "cpu MHz" of
// /proc/cpuinfo.

#include <cstdint>
#include <optional>
#include <string>

#include "probes/linux/linux_roots.h"
#include "probes/win_records.h"

namespace tansaku::probes::linuxfs {

void readSystemInfo(const LinuxRoots& roots, win::SYSTEM_INFO& record);

// The processor's own name and maker from the first block of /proc/cpuinfo (the family is
// the record's level): on x86 "model name" and the maker of "vendor_id" (GenuineIntel:
// Intel, AuthenticAMD: AMD, ...); on ARM the maker of "CPU implementer" and "model name" or
// the core the "CPU part" names (Cortex-A72, Neoverse-N1, ...); elsewhere
// "model name", "cpu model" (MIPS), "cpu" (POWER) or "uarch" (RISC-V). The architecture's
// name ("aarch64") when nothing names the processor. UTF-8 as the kernel writes it.
struct LinuxProcessorIdentity {
    std::string name;
    std::string vendor;
};
LinuxProcessorIdentity readProcessorIdentity(const LinuxRoots& roots);

// The clock in whole MHz, or nullopt when nothing reports one.
std::optional<std::uint32_t> readProcessorMHz(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
