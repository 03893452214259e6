// SPDX-License-Identifier: MIT
#pragma once
// The drives of a Linux machine: the mount points of its real file systems, as the drive
// calls of drive_platform.h answer them.
//
// Which mounts are drives (in the order of <proc>/self/mountinfo, the same order as
// /proc/self/mounts, which also names each mount's device number):
//   - whatever is mounted at "/"; when no mount in sight is (a chroot, a root without
//     /proc), the file system "/" lies on all the same, first in the list: its device
//     number and type from a mount of the same device when the table shows one, else
//     the type from statfs's magic number;
//   - file systems on a block device (those <proc>/filesystems lists without "nodev",
//     and zfs), except squashfs images mounted from a loop device (snaps and the like);
//   - network file systems (nfs, nfs4, cifs, smb3, sshfs, ...);
//   - a tmpfs or ramfs mounted at /tmp.
// Pseudo file systems (proc, sysfs, cgroup, devpts, devtmpfs, other tmpfs, ...) are not
// drives. A file system is listed once, at its first mount (bind mounts and other mounts
// of the same device number are skipped), and of several mounts on one mount point only
// the last, the one in sight, counts.
//
// Type: a network file system is Remote, tmpfs and ramfs RAMdisk; a block device is
// CD-Rom when it is an optical drive (sr*, or SCSI type 5), Removable when sysfs sets its
// disk's removable flag, RAMdisk for ram and zram disks, else Fixed; Unknown when the
// device cannot be found in sysfs.
//
// The queries that touch the mounted file system (statvfs, reading the label) go through
// MountQueries, so that a test can make a mount fail or hang.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "probes/drives/drive_platform.h"
#include "probes/linux/linux_roots.h"

namespace tansaku::drives::linuxfs {

using probes::linuxfs::LinuxRoots;

struct MountEntry {
    std::string majorMinor;  // "254:0": the file system's device number
    std::string root;        // the folder of the file system mounted ("/" unless a bind)
    std::string mountPoint;
    std::string fileSystem;  // "ext4", "nfs4", "fuse.sshfs"
    std::string source;      // "/dev/sda1", "server:/export", "tmpfs"
};

// The lines of a mountinfo text, unescaped ("\040" is a blank); malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The file system types of a <proc>/filesystems text that need a block device.
std::set<std::string> blockFileSystems(std::string_view text);

bool isNetworkFileSystem(std::string_view type);

// The type name of a statfs magic number ("ext2/ext3/ext4" for the one those share), or
// the number in hexadecimal when it is not one of the common ones.
std::string fileSystemOfMagic(std::uint64_t magic);

// The mounts that are drives, by the rule above. Without a list of block file systems
// (empty optional), a file system on a source under /dev/ counts as one on a block device.
std::vector<MountEntry> driveMounts(const std::vector<MountEntry>& mounts,
                                    const std::optional<std::set<std::string>>& blockTypes);

class MountQueries {
  public:
    virtual ~MountQueries() = default;
    struct Space {
        std::uint64_t blocks = 0;
        std::uint64_t freeBlocks = 0;
        std::uint64_t fragmentSize = 0;
    };
    // statvfs of the mount point; empty optional when it fails.
    virtual std::optional<Space> fileSystemSpace(const std::string& mountPoint) = 0;
    struct RootFileSystem {
        std::string majorMinor;   // of stat("/").st_dev
        std::uint64_t magic = 0;  // statfs("/").f_type
    };
    // The file system "/" lies on; empty optional when "/" cannot be asked.
    virtual std::optional<RootFileSystem> rootFileSystem() = 0;
    // The label of the file system (empty when it has none or cannot be read).
    virtual std::string label(const MountEntry& mount) = 0;
};

// The mounts with "/" in front when no mount in `mounts` is at "/" (see above).
std::vector<MountEntry> withRootFileSystem(std::vector<MountEntry> mounts,
                                           const std::optional<MountQueries::RootFileSystem>& root);

// statvfs(3), and the label from the device (libblkid, else udev's by-label links).
std::shared_ptr<MountQueries> systemMountQueries(const LinuxRoots& roots);

class LinuxDriveSource final : public DrivePlatform {
  public:
    LinuxDriveSource(LinuxRoots roots, std::shared_ptr<MountQueries> queries);

    std::vector<std::u16string> logicalDriveRoots() override;
    std::int32_t driveType(const std::u16string& root) override;
    std::optional<VolumeNames> volumeInformation(const std::u16string& root) override;
    std::optional<DiskSpace> diskFreeSpace(const std::u16string& root) override;

  private:
    std::optional<MountEntry> mountAt(const std::u16string& root) const;

    LinuxRoots roots_;
    std::shared_ptr<MountQueries> queries_;
    mutable std::mutex mutex_;
    std::unordered_map<std::u16string, MountEntry> drives_;
};

}  // namespace tansaku::drives::linuxfs
