// SPDX-License-Identifier: MIT
#pragma once
// Directories and names on Linux (Linux text, UTF-8):
//   temporary directory  $TMPDIR when set, else /tmp
//   Windows directory    /usr, where the operating system's programs and data live
//   system directory     /usr/lib, where its system libraries live
//   computer name        the host name up to its first "."
//   user name            the account name of the effective user id; the user database is
//                        asked with a 2-second limit unless nsswitch.conf names local
//                        files only (NSS may reach LDAP or SSSD over the network); without
//                        an answer, the login name of the environment ($LOGNAME, $USER)

#include <sys/types.h>

#include <chrono>
#include <functional>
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
// Looks an account name up by user id (getpwuid_r when none is given).
using AccountLookup = std::function<std::optional<std::string>(uid_t)>;
std::optional<std::string> accountName(uid_t uid);
// True when <etc>/nsswitch.conf names only local files for the user database.
bool userDatabaseIsLocal(const LinuxRoots& roots);
std::optional<std::string> userName(const LinuxRoots& roots, const AccountLookup& lookup = {},
                                    std::chrono::milliseconds limit = std::chrono::seconds(2));

}  // namespace tansaku::probes::linuxfs
