// SPDX-License-Identifier: MIT
// ReadDrives on Linux: the mounts of this machine, each drive's queries at most
// DriveQueryLimit.

#include "probes/drives/drive_list.h"
#include "probes/linux/drive_source.h"

namespace tansaku {

std::vector<DriveInfo> ReadDrives() {
    const drives::linuxfs::LinuxRoots roots;
    return ReadDrives(std::make_shared<drives::linuxfs::LinuxDriveSource>(
                          roots, drives::linuxfs::systemMountQueries(roots)),
                      DriveQueryLimit);
}

}  // namespace tansaku
