// SPDX-License-Identifier: MIT
#include "probes/linux/drive_source.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/text/file_names.h"
#include "probes/linux/file_text.h"
#include "probes/linux/volume_source.h"

namespace tansaku::drives::linuxfs {

namespace {

using probes::linuxfs::mountInfoFields;
using probes::linuxfs::pathExists;
using probes::linuxfs::readFile;
using probes::linuxfs::readFirstLine;
using probes::linuxfs::splitLines;
using probes::linuxfs::trimSpace;
using probes::linuxfs::unescapeMountField;

// Turns the kernel's mount table into a list of drives and answers questions about each of them.
// logicalDriveRoots reads and parses mountinfo, adds "/" when the table lacks it, filters the
// mounts and stores the result in drives_. driveType, volumeInformation and diskFreeSpace look a
// root up in that map, so they know nothing about it until a listing has found it. The mutex
// guards only the map: the lookups work on a copy of the entry, so slow sysfs or file system
// queries run without the lock.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Types are compared whole, so "nfs" does not cover "nfs4"; each variant needs its own entry.
constexpr std::array<std::string_view, 13> networkTypes = {
    "nfs",  "nfs4", "cifs",      "smb3",   "smbfs", "ncpfs", "afs",
    "ceph", "9p",   "glusterfs", "lustre", "davfs", "coda",
};
// A FUSE type counts as a network one only when it is listed here; plain "fuse" or "fuseblk" does
// not.
constexpr std::array<std::string_view, 9> networkFuseTypes = {
    "fuse.sshfs",    "fuse.rclone",  "fuse.s3fs",   "fuse.glusterfs", "fuse.curlftpfs",
    "fuse.smbnetfs", "fuse.gcsfuse", "fuse.cephfs", "fuse.davfs2",
};

bool isRamFileSystem(std::string_view type) { return type == "tmpfs" || type == "ramfs"; }

// The magic numbers of statfs(2) and the names the mount table gives the same file systems.
constexpr std::array<std::pair<std::uint64_t, std::string_view>, 24> magicNames = {{
    {0xEF53, "ext2/ext3/ext4"},  // one magic for the three
    {0x58465342, "xfs"},        {0x9123683E, "btrfs"},    {0x2FC12FC1, "zfs"},
    {0xF2F52010, "f2fs"},       {0xCA451A4E, "bcachefs"}, {0x52654973, "reiserfs"},
    {0x3153464A, "jfs"},        {0x4D44, "vfat"},         {0x2011BAB0, "exfat"},
    {0x5346544E, "ntfs"},       {0x9660, "iso9660"},      {0x15013346, "udf"},
    {0x73717368, "squashfs"},   {0x794C7630, "overlay"},  {0x01021994, "tmpfs"},
    {0x858458F6, "ramfs"},      {0x6969, "nfs"},          {0xFF534D42, "cifs"},
    {0xFE534D42, "smb3"},       {0x01021997, "9p"},       {0x00C36400, "ceph"},
    {0x65735546, "fuse"},       {0x61756673, "aufs"},
}};

// The sysfs folder of the disk a mount lives on (the whole disk for a partition).
std::optional<std::string> sysfsDisk(const LinuxRoots& roots, const MountEntry& mount) {
    // With roots.sys at "/sys" and number "8:1" this is /sys/dev/block/8:1, a symbolic link to the
    // device's folder.
    std::string link = roots.sys + "/dev/block/" + mount.majorMinor;
    if (!pathExists(link)) {
        // btrfs, fuseblk and others show an anonymous device number; their source names
        // the device node.
        if (!startsWith(mount.source, "/dev/")) return std::nullopt;
        struct stat node {};
        // Dropping four characters removes "/dev" and keeps the slash, so "/dev/sda1" becomes
        // roots.dev + "/sda1".
        const std::string path = roots.dev + mount.source.substr(4);
        // stat follows links, so a /dev/mapper name reaches its node. Only a block node's st_rdev
        // is a disk number; st_dev would be that of the file system holding the node.
        if (::stat(path.c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return std::nullopt;
        link = roots.sys + "/dev/block/" + std::to_string(major(node.st_rdev)) + ":" +
               std::to_string(minor(node.st_rdev));
    }
    char buffer[PATH_MAX];
    // The link has to be resolved first: only in the real path is a partition's parent folder its
    // disk.
    if (::realpath(link.c_str(), buffer) == nullptr) return std::nullopt;
    std::string device = buffer;
    // Only a partition's folder holds a "partition" file. The "removable" and "device/type" files
    // that driveType reads belong to the disk, so .../sda/sda1 is cut to .../sda.
    if (pathExists(device + "/partition")) device = device.substr(0, device.rfind('/'));
    return device;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The space and root queries ask the running system by its live paths; only the label lookup goes
// through roots_.
class SystemMountQueries final : public MountQueries {
  public:
    explicit SystemMountQueries(LinuxRoots roots) : roots_(std::move(roots)) {}

    std::optional<Space> fileSystemSpace(const std::string& mountPoint) override {
        struct statvfs facts {};
        if (::statvfs(mountPoint.c_str(), &facts) != 0) return std::nullopt;
        // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is reported as
        // 0.
        const std::uint64_t unit = facts.f_frsize != 0 ? facts.f_frsize : facts.f_bsize;
        // f_bfree includes the blocks reserved for the superuser, so it can exceed what an
        // ordinary user may fill.
        return Space{facts.f_blocks, facts.f_bfree, unit};
    }

    std::optional<RootFileSystem> rootFileSystem() override {
        struct stat node {};
        struct statfs facts {};
        if (::stat("/", &node) != 0 || ::statfs("/", &facts) != 0) return std::nullopt;
        // The number is written in mountinfo's "major:minor" form because withRootFileSystem
        // compares the two as strings. The cast through 32 bits keeps a magic such as 0xFF534D42
        // from being sign-extended, which would make it miss the table.
        return RootFileSystem{
            std::to_string(major(node.st_dev)) + ":" + std::to_string(minor(node.st_dev)),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(facts.f_type))};
    }

    std::string label(const MountEntry& mount) override {
        std::optional<std::string> device;
        // The source is tried before the device number, since an anonymous number, as btrfs shows,
        // leads to no node.
        if (startsWith(mount.source, "/dev/")) {
            device = roots_.dev + mount.source.substr(4);
            if (!pathExists(*device)) device.reset();
        }
        // "/dev/root" and the like name no node; the device number does.
        if (!device) device = probes::linuxfs::deviceNode(roots_, mount.majorMinor);
        if (!device) return {};
        const auto volume = probes::linuxfs::probeVolume(roots_, *device);
        // A volume that cannot be probed and one without a label both give an empty string.
        return volume ? volume->label : std::string();
    }

  private:
    LinuxRoots roots_;
};

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    for (std::string_view line : splitLines(text)) {
        // id parent major:minor root mountpoint options [optional...] - type source super
        const auto parts = mountInfoFields(line);
        // The six fixed fields must be there before the optional ones can be searched.
        if (parts.size() < 6) continue;
        // The number of optional fields varies and may be 0, so type and source are found from the
        // dash. In "25 1 8:1 / / rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7, the type
        // field 8 and the source field 9.
        std::size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") ++dash;
        // This also catches a line without a dash, where the search stops at parts.size().
        if (dash + 2 >= parts.size()) continue;
        mounts.push_back(MountEntry{std::string(parts[2]), unescapeMountField(parts[3]),
                                    unescapeMountField(parts[4]), std::string(parts[dash + 1]),
                                    unescapeMountField(parts[dash + 2])});
    }
    return mounts;
}

std::set<std::string> blockFileSystems(std::string_view text) {
    std::set<std::string> types;
    for (std::string_view line : splitLines(text)) {
        // "nodev\tproc" or "\text4"
        const auto tab = line.find('\t');
        // For "\text4" the tab is at 0 and the part before it is empty, so the type is kept.
        if (tab == std::string_view::npos) continue;
        if (trimSpace(line.substr(0, tab)) == "nodev") continue;
        const auto type = trimSpace(line.substr(tab + 1));
        if (!type.empty()) types.emplace(type);
    }
    return types;
}

// driveMounts and driveType share this test, so a mount listed as a network drive is also typed as
// one.
bool isNetworkFileSystem(std::string_view type) {
    for (auto known : networkTypes) {
        if (type == known) return true;
    }
    for (auto known : networkFuseTypes) {
        if (type == known) return true;
    }
    return false;
}

std::string fileSystemOfMagic(std::uint64_t magic) {
    for (const auto& [number, name] : magicNames) {
        if (number == magic) return std::string(name);
    }
    // Room for "0x", the 16 digits of the largest 64-bit value and the NUL.
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(magic));
    return hex;
}

std::vector<MountEntry> withRootFileSystem(
    std::vector<MountEntry> mounts, const std::optional<MountQueries::RootFileSystem>& root) {
    for (const MountEntry& mount : mounts) {
        if (mount.mountPoint == "/") return mounts;
    }
    // When "/" could not be queried the list goes back unchanged.
    if (!root) return mounts;
    // A folder of the same file system mounted inside the root (a bind mount) names its
    // type and its device; the root itself is the whole file system as far as it shows.
    MountEntry entry{root->majorMinor, "/", "/", fileSystemOfMagic(root->magic), ""};
    // The first mount with the same number wins. A root on 254:0 with magic 0xEF53 starts as
    // "ext2/ext3/ext4" and becomes "ext4" if a bind mount from 254:0 says so.
    for (const MountEntry& mount : mounts) {
        if (mount.majorMinor == root->majorMinor) {
            entry.fileSystem = mount.fileSystem;
            entry.source = mount.source;
            break;
        }
    }
    // The front position matters: driveMounts keeps the first mount of a device number, so "/"
    // wins over bind mounts of the same file system.
    mounts.insert(mounts.begin(), std::move(entry));
    return mounts;
}

std::vector<MountEntry> driveMounts(const std::vector<MountEntry>& mounts,
                                    const std::optional<std::set<std::string>>& blockTypes) {
    const auto onBlockDevice = [&](const MountEntry& mount) {
        if (mount.fileSystem == "zfs") return true;  // pools name no device, yet are disks
        // When the list is known it decides alone, and the source is not looked at.
        if (blockTypes) return blockTypes->count(mount.fileSystem) > 0;
        return startsWith(mount.source, "/dev/");
    };
    const auto isDrive = [&](const MountEntry& mount) {
        // This comes before the type tests, so an overlay or tmpfs root is listed too.
        if (mount.mountPoint == "/") return true;
        if (isNetworkFileSystem(mount.fileSystem)) return true;
        if (isRamFileSystem(mount.fileSystem)) return mount.mountPoint == "/tmp";
        if (!onBlockDevice(mount)) return false;
        // Snaps and other squashfs images are packages, not drives.
        return !(mount.fileSystem == "squashfs" && startsWith(mount.source, "/dev/loop"));
    };

    std::vector<MountEntry> drives;
    std::set<std::string> listedDevices;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& mount = mounts[i];
        // A later mount on the same point covers this one. Hidden mounts are dropped before their
        // device number is recorded: if 8:1 at /a is covered by 8:2 but is also mounted at /b, it
        // is still listed, at /b.
        bool hidden = false;
        for (std::size_t later = i + 1; later < mounts.size() && !hidden; ++later) {
            hidden = mounts[later].mountPoint == mount.mountPoint;
        }
        if (hidden || !isDrive(mount)) continue;
        // insert reports false for a number already present, which marks a second mount of a
        // listed file system.
        if (!listedDevices.insert(mount.majorMinor).second) continue;
        drives.push_back(mount);
    }
    return drives;
}

std::shared_ptr<MountQueries> systemMountQueries(const LinuxRoots& roots) {
    return std::make_shared<SystemMountQueries>(roots);
}

// queries may be null: then no missing "/" is added and the volume and space calls give nothing,
// while driveType still works.
LinuxDriveSource::LinuxDriveSource(LinuxRoots roots, std::shared_ptr<MountQueries> queries)
    : roots_(std::move(roots)), queries_(std::move(queries)) {}

std::vector<std::u16string> LinuxDriveSource::logicalDriveRoots() {
    std::vector<std::u16string> roots;
    // Without a mount table (no /proc in a bare root) "/" is still there.
    const auto table = readFile(roots_.proc + "/self/mountinfo");
    std::vector<MountEntry> mounts = parseMountInfo(table.value_or(std::string()));
    const bool rootInSight = std::any_of(mounts.begin(), mounts.end(),
                                         [](const MountEntry& m) { return m.mountPoint == "/"; });
    if (!rootInSight && queries_)
        mounts = withRootFileSystem(std::move(mounts), queries_->rootFileSystem());
    // Left empty when the file cannot be read, which makes driveMounts judge by the source. An
    // empty set would instead rule out block file systems other than zfs.
    std::optional<std::set<std::string>> blockTypes;
    if (const auto list = readFile(roots_.proc + "/filesystems")) {
        blockTypes = blockFileSystems(*list);
    }
    // Clearing and refilling happen under one lock, so mountAt cannot see a half-filled map. The
    // files have been read by then.
    std::lock_guard lock(mutex_);
    drives_.clear();
    for (MountEntry& mount : driveMounts(mounts, blockTypes)) {
        std::u16string root = hikyaku::fileNameText(mount.mountPoint);
        // The name is copied into the result first because the next statement moves it into the
        // map.
        roots.push_back(root);
        drives_.emplace(std::move(root), std::move(mount));
    }
    return roots;
}

// Returns a copy, which stays valid when another listing clears the map after the lock is
// released.
std::optional<MountEntry> LinuxDriveSource::mountAt(const std::u16string& root) const {
    std::lock_guard lock(mutex_);
    const auto found = drives_.find(root);
    if (found == drives_.end()) return std::nullopt;
    return found->second;
}

// The codes are 1 unknown, 2 removable, 3 fixed, 4 remote, 5 CD-ROM and 6 RAM disk. A root absent
// from the last listing is unknown. The file system type is tested first because network and RAM
// mounts have no disk in sysfs.
std::int32_t LinuxDriveSource::driveType(const std::u16string& root) {
    const auto mount = mountAt(root);
    if (!mount) return 1;
    if (isNetworkFileSystem(mount->fileSystem)) return 4;
    if (isRamFileSystem(mount->fileSystem)) return 6;
    const auto disk = sysfsDisk(roots_, *mount);
    // A zfs source names a pool and not a device node, so a failed lookup is expected there and
    // still means fixed.
    if (!disk) return mount->fileSystem == "zfs" ? 3 : 1;
    const std::string name = baseName(*disk);
    const auto scsiType = readFirstLine(*disk + "/device/type");
    // Tested before the removable flag, which optical drives usually set as well.
    if (startsWith(name, "sr") || (scsiType && trimSpace(*scsiType) == "5")) return 5;
    const auto removable = readFirstLine(*disk + "/removable");
    if (removable && trimSpace(*removable) == "1") return 2;
    if (startsWith(name, "ram") || startsWith(name, "zram")) return 6;
    return 3;
}

std::optional<VolumeNames> LinuxDriveSource::volumeInformation(const std::u16string& root) {
    const auto mount = mountAt(root);
    if (!mount || !queries_) return std::nullopt;
    // A mount that does not answer statvfs has no readable volume either.
    if (!queries_->fileSystemSpace(mount->mountPoint)) return std::nullopt;
    return VolumeNames{hikyaku::fileNameText(queries_->label(*mount)),
                       hikyaku::fileNameText(mount->fileSystem)};
}

std::optional<DiskSpace> LinuxDriveSource::diskFreeSpace(const std::u16string& root) {
    const auto mount = mountAt(root);
    if (!mount || !queries_) return std::nullopt;
    const auto space = queries_->fileSystemSpace(mount->mountPoint);
    if (!space) return std::nullopt;
    // Both factors become double before the multiplication, so the product cannot wrap at 64 bits;
    // totals above 2^53 may be rounded. For example, 2000 blocks of 4096 bytes give 8192000.
    return DiskSpace{
        static_cast<double>(space->blocks) * static_cast<double>(space->fragmentSize),
        static_cast<double>(space->freeBlocks) * static_cast<double>(space->fragmentSize)};
}

}  // namespace tansaku::drives::linuxfs
