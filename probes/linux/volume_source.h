// SPDX-License-Identifier: MIT
#pragma once
// The volume mounted at a path, on Linux: the mount's block device from
// <proc>/self/mountinfo, then its file system's label and UUID from the device itself
// (libblkid), or from the udev links under <dev>/disk when the device cannot be opened.
// Without either, the label comes from the file system itself through its mount point.
// The serial is the first 32 bits of the UUID, or for NTFS the low 32 bits of its 64-bit
// serial, as the platform shows them ("1A2B-3C4D"); the type is the mount's own where the
// device could not be probed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct MountFacts {
    std::string mountPoint;
    std::string source;      // the device (or other source) mounted there
    std::string fileSystem;  // "ext4", "vfat", ...
    std::string majorMinor;  // "254:0", the device number
};

// The blank-separated fields of one mountinfo line.
std::vector<std::string_view> mountInfoFields(std::string_view line);

// A path field of mountinfo as the path itself: blanks, tabs, newlines and backslashes
// are written there as \ooo.
std::string unescapeMountField(std::string_view field);

// The mount whose mount point is `path` (a trailing "/" is ignored); the last one mounted
// there wins, as it hides the others.
std::optional<MountFacts> findMount(const LinuxRoots& roots, const std::string& path);

struct VolumeFacts {
    std::string label;  // empty when the file system has none
    std::string uuid;
    std::string type;
};

// The device node of a device number, from <sys>/dev/block/<n>/uevent (for sources such
// as /dev/root that name no node).
std::optional<std::string> deviceNode(const LinuxRoots& roots, const std::string& majorMinor);

// Probes the device (a block device or an image file); nullopt when nothing is found there.
std::optional<VolumeFacts> probeVolume(const LinuxRoots& roots, const std::string& device);

// The label of the file system mounted there, asked of the file system itself
// (FS_IOC_GETFSLABEL on the mount point): for a mount whose device cannot be read. Only
// block-device mounts are asked; nullopt when the file system cannot say.
std::optional<std::string> labelFromMountPoint(const MountFacts& mount);

// The 32-bit serial for a UUID text, or nullopt when it has fewer than 8 hexadecimal digits.
std::optional<std::uint32_t> serialFromUuid(const std::string& uuid, const std::string& type);

}  // namespace tansaku::probes::linuxfs
