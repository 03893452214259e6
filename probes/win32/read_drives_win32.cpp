// SPDX-License-Identifier: MIT
// ReadDrives on Windows: the logical drives of this machine, each drive's queries at most
// DriveQueryLimit.

#include "probes/drives/drive_list.h"
#include "probes/win32/drive_source.h"

namespace tansaku {

std::vector<DriveInfo> ReadDrives() {
    return ReadDrives(std::make_shared<probes::win32::Win32DriveSource>(), DriveQueryLimit);
}

}  // namespace tansaku
