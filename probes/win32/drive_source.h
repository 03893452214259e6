// SPDX-License-Identifier: MIT
#pragma once
// The drives of a Windows machine, as the drive calls of drive_platform.h answer them:
// GetLogicalDriveStringsA (the growing buffer), GetDriveTypeW, GetVolumeInformationW and
// GetDiskFreeSpaceExW, each asked with the "insert a disk" box turned off for the asking
// thread, so an empty card reader or CD drive answers "not ready" instead of waiting for
// a person. Calls for different roots may run at the same time (one worker per drive).

#include <memory>

#include "probes/drives/drive_platform.h"

namespace tansaku::probes::win32 {

class Win32Calls;

class Win32DriveSource final : public DrivePlatform {
  public:
    Win32DriveSource();
    explicit Win32DriveSource(std::shared_ptr<Win32Calls> calls);

    std::vector<std::u16string> logicalDriveRoots() override;
    std::int32_t driveType(const std::u16string& root) override;
    std::optional<VolumeNames> volumeInformation(const std::u16string& root) override;
    std::optional<DiskSpace> diskFreeSpace(const std::u16string& root) override;

  private:
    std::shared_ptr<Win32Calls> calls_;
};

}  // namespace tansaku::probes::win32
