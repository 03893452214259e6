#pragma once
// Directories and names on Linux (Linux text, UTF-8):
//   temporary directory  $TMPDIR when set, else /tmp
//   Windows directory    /usr, where the operating system's programs and data live
//   system directory     /usr/lib, where its system libraries live
//   computer name        the host name up to its first "."
//   user name            the account name of the effective user id

#include <optional>
#include <string>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

std::optional<std::string> tempDirectory();
// The two directories of the operating system, when they exist under the roots.
std::optional<std::string> windowsDirectory(const LinuxRoots& roots);
std::optional<std::string> systemDirectory(const LinuxRoots& roots);

// The kernel's host name (<proc>/sys/kernel/hostname, else gethostname); nullopt when it is
// unset ("(none)") or cannot be read.
std::optional<std::string> kernelHostName(const LinuxRoots& roots);
std::optional<std::string> computerName(const LinuxRoots& roots);
std::optional<std::string> userName();

}  // namespace tansaku::probes::linuxfs
