// SPDX-License-Identifier: MIT
#include "probes/linux/volume_source.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// udev writes unsafe characters of a label as \xHH.
std::string unescapeUdevName(std::string_view name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs four characters, so one cut short at the end is copied as it stands, as
        // is one whose digits do not parse. "My\x20Disk" becomes "My Disk"; i moves on by 3 here
        // and by 1 in the loop.
        if (name[i] == '\\' && name.size() - i >= 4 && name[i + 1] == 'x') {
            if (const auto code = parseUnsigned(name.substr(i + 2, 2), 16)) {
                text.push_back(static_cast<char>(*code));
                i += 3;
                continue;
            }
        }
        text.push_back(name[i]);
    }
    return text;
}

// The size check keeps the root directory "/" from becoming an empty path.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Follows all symbolic links. A path that cannot be resolved comes back unchanged, so callers
// always have something to compare.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

// The name of the link in <dev>/disk/<kind> that points at device.
std::optional<std::string> udevLink(const LinuxRoots& roots, const char* kind,
                                    const std::string& device) {
    const std::string folder = roots.dev + "/disk/" + kind;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    // Both sides are resolved before comparing, because the device may itself be a link, as the
    // nodes under /dev/mapper often are.
    const std::string target = resolved(device);
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips "." and ".." along with hidden names.
        if (entry->d_name[0] == '.') continue;
        if (resolved(folder + "/" + entry->d_name) == target) {
            found = unescapeUdevName(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}
}  // namespace

std::string unescapeMountField(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4) {
            const auto code = parseUnsigned(field.substr(i + 1, 3), 8);
            // Three octal digits can reach 511, which does not fit in a byte; such a sequence
            // stays as text. "\040" is 32, a blank.
            if (code && *code < 256) {
                text.push_back(static_cast<char>(*code));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

// The fields are views into the caller's line and are valid only as long as its text. Runs of
// blanks count as one separator, so no field is empty.
std::vector<std::string_view> mountInfoFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const auto end = line.find(' ');
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end);
    }
    return fields;
}

std::optional<MountFacts> findMount(const LinuxRoots& roots, const std::string& path) {
    const auto text = readFile(roots.proc + "/self/mountinfo");
    if (!text) return std::nullopt;
    const std::string wanted = withoutTrailingSlash(path);
    std::optional<MountFacts> found;
    for (std::string_view line : splitLines(*text)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source super
        const auto fields = mountInfoFields(line);
        if (fields.size() < 5) continue;
        // The number of optional fields varies from line to line, so the type and the source can
        // only be found by their distance from the "-".
        std::size_t dash = 5;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 2 >= fields.size()) continue;
        // Unescaped before comparing, so that "/mnt/My\040Disk" matches the path "/mnt/My Disk".
        if (unescapeMountField(fields[4]) != wanted) continue;
        // There is no break here: a later line for the same mount point overwrites this one, which
        // is how the last mount wins.
        found = MountFacts{wanted, unescapeMountField(fields[dash + 2]),
                           std::string(fields[dash + 1]), std::string(fields[2])};
    }
    return found;
}

// For example, "8:1" whose uevent file holds DEVNAME=sda1 gives <dev>/sda1. The node is not
// checked for existence.
std::optional<std::string> deviceNode(const LinuxRoots& roots, const std::string& majorMinor) {
    const auto uevent = readFile(roots.sys + "/dev/block/" + majorMinor + "/uevent");
    if (!uevent) return std::nullopt;
    const auto name = keyValue(*uevent, "DEVNAME", '=');
    // The name is appended to roots.dev, so one containing ".." is refused, as it could lead out
    // of that folder.
    if (!name || name->empty() || name->find("..") != std::string::npos) return std::nullopt;
    return roots.dev + "/" + *name;
}

// The udev links are tried only when the probe cannot be created. A device that opens but shows no
// single clear result gives nullopt directly.
std::optional<VolumeFacts> probeVolume(const LinuxRoots& roots, const std::string& device) {
    if (blkid_probe probe = blkid_new_probe_from_filename(device.c_str())) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(
            probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
        std::optional<VolumeFacts> facts;
        // Safeprobe returns 0 only for one unambiguous result; finding nothing, conflicting
        // signatures and errors all give other values.
        if (blkid_do_safeprobe(probe) == 0) {
            facts.emplace();
            const char* value = nullptr;
            // The value belongs to the probe, so it is copied into the string before
            // blkid_free_probe releases it. A missing tag leaves its field empty.
            if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0)
                facts->label = value;
            if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0) facts->uuid = value;
            if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0) facts->type = value;
        }
        blkid_free_probe(probe);
        return facts;
    }
    // Without the right to read the device, udev's links still name its label and UUID.
    auto uuid = udevLink(roots, "by-uuid", device);
    // The UUID link is required and the label is optional. The type stays empty here, as these
    // links do not tell it.
    if (!uuid) return std::nullopt;
    VolumeFacts facts;
    facts.uuid = *uuid;
    facts.label = udevLink(roots, "by-label", device).value_or(std::string());
    return facts;
}

// The dashes are dropped and the rest must be hexadecimal: "1A2B-3C4D" gives 0x1A2B3C4D. Any other
// character makes the whole text unusable.
std::optional<std::uint32_t> serialFromUuid(const std::string& uuid, const std::string& type) {
    std::string digits;
    for (char c : uuid) {
        if (c == '-') continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return std::nullopt;
        digits.push_back(c);
    }
    if (digits.size() < 8) return std::nullopt;
    // NTFS keeps a 64-bit serial; the platform shows its low half, the last 8 digits. The
    // kernel's driver mounts it as ntfs3, ntfs-3g as fuseblk (where only NTFS has 16 digits).
    const bool ntfs = type == "ntfs" || type == "ntfs3" || type == "fuseblk";
    // With type "ntfs", "0123456789ABCDEF" gives "89ABCDEF"; with "ext4" a UUID gives its first 8
    // digits. The length check matters for fuseblk, which other file systems use too.
    const std::string part = ntfs && digits.size() == 16 ? digits.substr(8) : digits.substr(0, 8);
    // Eight hexadecimal digits are at most 0xFFFFFFFF, so the cast loses nothing.
    return static_cast<std::uint32_t>(parseUnsigned(part, 16).value_or(0));
}

std::optional<std::string> labelFromMountPoint(const MountFacts& mount) {
    // Only a file system on a block device is asked: a network share's mount point may
    // not answer at all, and tmpfs and the like have no label.
    if (mount.majorMinor.empty() || mount.majorMinor.starts_with("0:")) return std::nullopt;
    const int fd = ::open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One byte more than the longest label, so the text is terminated even when the label fills
    // the whole FSLABEL_MAX.
    char label[FSLABEL_MAX + 1] = {};
    const int result = ::ioctl(fd, FS_IOC_GETFSLABEL, label);
    ::close(fd);
    // Failure gives nullopt, while a file system that answers with no label gives an empty string.
    if (result != 0) return std::nullopt;
    label[FSLABEL_MAX] = '\0';
    return std::string(label);
}

}  // namespace tansaku::probes::linuxfs
