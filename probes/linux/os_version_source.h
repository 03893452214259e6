// SPDX-License-Identifier: MIT
#pragma once
// The version record on Linux: the Linux platform identifier with the kernel's own name
// (<proc>/sys/kernel/ostype), major and minor from the kernel release
// (<proc>/sys/kernel/osrelease; uname(2) when /proc is missing), the build number from its
// patch level, and the distribution's PRETTY_NAME (os-release) in the service-pack field.
// "6.1.0-13-amd64" on Debian 12 gives "Linux", 6, 1, 0 and "Debian GNU/Linux 12 (bookworm)".

#include "probes/linux/linux_roots.h"
#include "probes/win_records.h"

namespace tansaku::probes::linuxfs {

// Returns 1 with the record filled, or 0 when the kernel release cannot be read at all.
int readVersionRecord(const LinuxRoots& roots, win::OSVERSIONINFOA& record);

}  // namespace tansaku::probes::linuxfs
