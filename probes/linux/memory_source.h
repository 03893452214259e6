// SPDX-License-Identifier: MIT
#pragma once
// Memory on Linux: total and available physical memory from /proc/meminfo (MemAvailable,
// or MemFree + Buffers + Cached on old kernels), swap as the page file, and this process's
// address space as virtual memory: its limit (RLIMIT_AS; when unlimited, the user address
// space the processor offers) and what of it the process has not mapped yet.

#include "probes/linux/linux_roots.h"
#include "probes/win_records.h"

namespace tansaku::probes::linuxfs {

void readMemoryStatus(const LinuxRoots& roots, win::MEMORYSTATUS& record);

}  // namespace tansaku::probes::linuxfs
