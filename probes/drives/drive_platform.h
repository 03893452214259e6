// SPDX-License-Identifier: MIT
#pragma once
// The drive calls a platform answers, one per question the drive list asks: which drive
// roots there are, a drive's type code, its volume and file system names, its sizes.
// The Linux answers come from linux/linux_drive_source.h; a Win32 source fills the same
// calls from GetLogicalDriveStringsA, GetDriveTypeA, GetVolumeInformationA and
// GetDiskFreeSpaceExA.
//
// ReadDrives (drive_list.h) asks these calls off the user-interface thread, one worker per
// drive, so an implementation must allow calls for different roots at the same time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tansaku {

struct VolumeNames {
    std::u16string volumeName;      // empty when the volume has no label
    std::u16string fileSystemName;  // "ext4", "vfat", "nfs4", "NTFS"
};

struct DiskSpace {
    double totalBytes = 0;
    double freeBytes = 0;  // every free byte, not only those a quota leaves to the caller
};

class DrivePlatform {
  public:
    virtual ~DrivePlatform() = default;

    // Every drive root, in the platform's order.
    virtual std::vector<std::u16string> logicalDriveRoots() = 0;

    // 1 Unknown, 2 Removable, 3 Fixed, 4 Remote, 5 CD-Rom, 6 RAMdisk (0: an error).
    virtual std::int32_t driveType(const std::u16string& root) = 0;

    // Empty optional: the query failed (no medium, the volume did not answer).
    virtual std::optional<VolumeNames> volumeInformation(const std::u16string& root) = 0;
    virtual std::optional<DiskSpace> diskFreeSpace(const std::u16string& root) = 0;
};

}  // namespace tansaku
