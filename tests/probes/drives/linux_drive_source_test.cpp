// SPDX-License-Identifier: MIT
// The Linux drive source on a fixture machine: a mount table, the kernel's list of file
// systems and a sysfs tree in a temporary folder; the calls that touch a mount (statvfs,
// the label) answered by the test, so a mount can fail or hang.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QString>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "probes/drives/drive_list.h"
#include "probes/linux/drive_source.h"
#include "tests/probes/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using namespace tansaku::drives::linuxfs;
namespace fs = std::filesystem;

// Feeds one made-up machine to the Linux drive source and checks which mounts become drives and
// what each one reports. The mount table, the file system list and the sysfs links come from files
// in the tree, and FixtureQueries answers what would need a real mount, so a case is set by
// editing either side. A source is built after those edits and read through ReadDrives and
// DriveListText, or asked directly. LinuxDrives holds the state its tests share; parsing and the
// naming of file systems are also checked without a source.
const char* const mountTable =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs udev rw,size=1k\n"
    "25 24 0:25 / /dev/pts rw,relatime - devpts devpts rw\n"
    "26 28 0:24 / /run rw,nosuid - tmpfs tmpfs rw\n"
    "28 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "32 23 0:29 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
    "40 28 0:40 / /tmp rw shared:9 - tmpfs tmpfs rw\n"
    "41 28 8:17 / /media/usb rw master:3 - vfat /dev/sdb1 rw\n"
    "42 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "43 28 0:50 / /mnt/nfs rw - nfs4 server:/export rw,vers=4.2\n"
    "44 28 0:51 / /mnt/hung rw - nfs oldserver:/home rw\n"
    "45 28 7:3 / /snap/core/123 ro - squashfs /dev/loop3 ro\n"
    "46 28 254:1 /srv/www /var/www rw - ext4 /dev/vda1 rw\n"  // a bind mount
    "47 28 8:33 / /mnt/My\\040Data rw - ext4 /dev/sdc1 rw\n"
    "48 28 0:52 / /home/taro/remote rw - fuse.sshfs taro@host: rw\n"
    "49 28 0:53 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "50 28 0:54 / /mnt/old rw - ext4 /dev/sdd1 rw\n"
    "51 28 0:55 / /mnt/old rw - tmpfs tmpfs rw\n"  // hides the one before it
    "malformed line\n";

// The second column names the type, and "nodev" marks one that needs no block device. fuseblk has
// no such mark, so it counts with the disks, unlike fuse.
const char* const fileSystems =
    "nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\nnodev\tcgroup2\nnodev\tdevpts\n"
    "nodev\tdevtmpfs\n\text4\n\tvfat\n\tiso9660\n\tsquashfs\nnodev\tnfs\nnodev\tnfs4\n"
    "nodev\tfuse\n\tfuseblk\n";

// A block device in sysfs: <sys>/devices/.../block/<disk>[/<partition>], with the
// <sys>/dev/block/<major:minor> link the kernel makes.
void addDisk(const FixtureTree& tree, const std::string& majorMinor, const std::string& disk,
             const std::string& partition, const std::string& removable,
             const std::string& scsiType = "0") {
    // The disk's folder alone gets removable and device/type, so for a partition the reader has to
    // step up from the link's target to its parent.
    const std::string diskDir = "sys/devices/platform/block/" + disk;
    tree.write(diskDir + "/removable", removable + "\n");
    tree.write(diskDir + "/device/type", scsiType + "\n");
    std::string target = diskDir;
    if (!partition.empty()) {
        target += "/" + partition;
        tree.write(target + "/partition", "1\n");
    }
    fs::create_directories(fs::path(tree.path()) / "sys/dev/block");
    // substr(4) drops "sys/", and two steps up from sys/dev/block lead back to sys: 8:17 points to
    // ../../devices/platform/block/sdb/sdb1. The call throws if the link is there already, so a
    // number can be added once per tree.
    fs::create_directory_symlink("../../" + target.substr(4),
                                 fs::path(tree.path()) / "sys/dev/block" / majorMinor);
}

// Stands in for the calls on live mounts. The maps are filled before a source uses the object and
// then just read, so they need no lock; the mutex guards open_ alone, which the test and a waiting
// query share.
class FixtureQueries final : public MountQueries {
  public:
    std::map<std::string, Space> spaces;        // by mount point; a missing one fails
    std::map<std::string, std::string> labels;  // by source
    std::string hangingMount;
    std::optional<RootFileSystem> root;  // what stat and statfs of "/" answer

    std::optional<Space> fileSystemSpace(const std::string& mountPoint) override {
        // There is no time limit in this wait, so the caller can move on only if the query runs on
        // another thread. Once released, the lookup below finds no space for /mnt/hung and the
        // late answer is a failure.
        if (mountPoint == hangingMount) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return open_; });
        }
        const auto found = spaces.find(mountPoint);
        if (found == spaces.end()) return std::nullopt;
        return found->second;
    }
    std::optional<RootFileSystem> rootFileSystem() override { return root; }
    std::string label(const MountEntry& mount) override {
        const auto found = labels.find(mount.source);
        return found == labels.end() ? std::string() : found->second;
    }
    // Setting open_ under the lock keeps a query from missing the change between its test of the
    // flag and its wait. The flag stays set, so later queries pass straight through.
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

class LinuxDrives : public testing::Test {
  protected:
    void SetUp() override {
        tree.write("proc/self/mountinfo", mountTable);
        tree.write("proc/filesystems", fileSystems);
        addDisk(tree, "254:1", "vda", "vda1", "0");
        addDisk(tree, "8:16", "sdb", "", "1");
        addDisk(tree, "8:17", "sdb", "sdb1", "1");
        addDisk(tree, "11:0", "sr0", "", "1", "5");
        addDisk(tree, "8:33", "sdc", "sdc1", "0");
        // Each entry holds total blocks, free blocks and block size. For / that is 5,000,000 *
        // 4096 = 20,480,000,000 bytes, which divided by 1,048,576 gives 19,531.25 MB. /media/cdrom
        // and /mnt/hung are left out, so they fail; /mnt/old has an answer, which shows that its
        // absence from the list comes from the choice of mounts.
        queries->spaces = {
            {"/", {5000000, 1000000, 4096}},
            {"/tmp", {256, 256, 4096}},         // 1 MB exactly: 1024KB
            {"/media/usb", {1, 1, 1024}},       // 1 KB
            {"/mnt/nfs", {20000000, 0, 1000}},  // 20,000,000,000 bytes
            {"/mnt/My Data", {524288, 262144, 4096}},
            {"/home/taro/remote", {2, 1, 1025}},
            {"/mnt/old", {1, 0, 4096}},
        };
        queries->labels = {{"/dev/vda1", "rootfs"}, {"/dev/sdb1", "USBメモリ"}};
        queries->hangingMount = "/mnt/hung";
    }
    // Lets the query stuck on /mnt/hung return, so its thread is not left waiting for a signal
    // that would not come.
    void TearDown() override { queries->release(); }

    FixtureTree tree;
    std::shared_ptr<FixtureQueries> queries = std::make_shared<FixtureQueries>();
};

TEST_F(LinuxDrives, TheFixtureMachineGivesItsDriveList) {
    auto source = std::make_shared<LinuxDriveSource>(tree.roots(), queries);
    const auto text = tansaku::DriveListText(tansaku::ReadDrives(source, 1s));
    EXPECT_EQ(QString::fromStdU16String(text).toStdString(),
              "Disk /\r\n"
              "  Volume Name: rootfs\r\n"
              "  File System: ext4\r\n"
              "  Drive Type:  Fixed\r\n"
              "  Total Space: 19,531.25MB\r\n"
              "  Free Space:  3,906.25MB\r\n"
              "Disk /tmp\r\n"
              "  Volume Name: \r\n"
              "  File System: tmpfs\r\n"
              "  Drive Type:  RAMdisk\r\n"
              "  Total Space: 1024KB\r\n"
              "  Free Space:  1024KB\r\n"
              "Disk /media/usb\r\n"
              "  Volume Name: USBメモリ\r\n"
              "  File System: vfat\r\n"
              "  Drive Type:  Removable\r\n"
              "  Total Space:  1024Bytes\r\n"
              "  Free Space:   1024Bytes\r\n"
              "Disk /media/cdrom\r\n"  // no medium: statvfs fails
              "  Volume Name: -\r\n"
              "  File System: -\r\n"
              "  Drive Type:  CD-Rom\r\n"
              "  Total Space:  0Bytes\r\n"
              "  Free Space:   0Bytes\r\n"
              "Disk /mnt/nfs\r\n"
              "  Volume Name: \r\n"
              "  File System: nfs4\r\n"
              "  Drive Type:  Remote\r\n"
              "  Total Space: 19,073.49MB\r\n"
              "  Free Space:   0Bytes\r\n"
              "Disk /mnt/hung\r\n"  // does not answer in time
              "  Volume Name: -\r\n"
              "  File System: -\r\n"
              "  Drive Type:  Remote\r\n"
              "  Total Space:  0Bytes\r\n"
              "  Free Space:   0Bytes\r\n"
              "Disk /mnt/My Data\r\n"
              "  Volume Name: \r\n"
              "  File System: ext4\r\n"
              "  Drive Type:  Fixed\r\n"
              "  Total Space: 2,048.00MB\r\n"
              "  Free Space:  1,024.00MB\r\n"
              "Disk /home/taro/remote\r\n"
              "  Volume Name: \r\n"
              "  File System: fuse.sshfs\r\n"
              "  Drive Type:  Remote\r\n"
              "  Total Space: 2.001953125KB\r\n"
              "  Free Space:  1.0009765625KB\r\n");
}

TEST_F(LinuxDrives, WithoutTheKernelsListAFileSystemOnADeviceNodeCountsAsADisk) {
    const auto mounts = parseMountInfo(mountTable);
    std::vector<std::string> points;
    // nullopt stands for an unreadable /proc/filesystems. The result is the same eight points as
    // with it, in table order; the second mount on /mnt/old hides the first, and neither appears.
    for (const auto& mount : driveMounts(mounts, std::nullopt)) points.push_back(mount.mountPoint);
    EXPECT_EQ(points,
              (std::vector<std::string>{"/", "/tmp", "/media/usb", "/media/cdrom", "/mnt/nfs",
                                        "/mnt/hung", "/mnt/My Data", "/home/taro/remote"}));
}

TEST_F(LinuxDrives, AnAnonymousDeviceNumberIsFoundThroughItsDeviceNode) {
    // ntfs-3g (fuseblk) and btrfs show a device number of their own in the mount table;
    // the device node their source names tells the disk.
    tree.write("proc/self/mountinfo",
               "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n"
               "60 28 0:60 / /media/stick rw - fuseblk /dev/sde1 rw\n");
    // mknod makes no parent folders, so this write creates dev.
    tree.write("dev/.keep", "");
    const std::string node = tree.path() + "/dev/sde1";
    // 8:65 is the number the sysfs link below is made for, while the mount table says 0:60; the
    // node is what connects the two. Making one needs privilege, so an ordinary user's run skips
    // the rest.
    if (::mknod(node.c_str(), S_IFBLK | 0600, makedev(8, 65)) != 0) {
        GTEST_SKIP() << "no right to make a device node here";
    }
    addDisk(tree, "8:65", "sde", "sde1", "1");
    queries->spaces["/media/stick"] = {1, 1, 512};
    auto source = std::make_shared<LinuxDriveSource>(tree.roots(), queries);
    const auto drives = tansaku::ReadDrives(source, 2s);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].root, u"/media/stick");
    EXPECT_EQ(drives[1].typeCode, 2);
    EXPECT_EQ(drives[1].fileSystemName, u"fuseblk");
}

// A chroot shows only the mounts made inside it, and a bare root may have no /proc at all:
// no mount is at "/", yet "/" is a file system with a size.
TEST_F(LinuxDrives, TheRootIsListedWhenNoMountInSightIsAtTheRoot) {
    struct Case {
        const char* name;
        const char* mountTable;  // nullptr: no mount table
        std::string expected;
    };
    const std::string sizes =
        "  Total Space: 19,531.25MB\r\n"
        "  Free Space:  3,906.25MB\r\n";
    // Without a type from the table the name comes from the magic number 0xEF53, and without a
    // source device there is no label. The third case finds 254:1 in the entry for /home, which
    // supplies ext4 and, through /dev/vda1, the label rootfs. The /data mount has another device
    // number, 8:33, so it stays a drive of its own.
    const Case cases[] = {
        {"no /proc", nullptr,
         "Disk /\r\n  Volume Name: \r\n  File System: ext2/ext3/ext4\r\n"
         "  Drive Type:  Fixed\r\n" +
             sizes},
        {"/proc mounted in the chroot", "22 28 0:21 / /proc rw,relatime - proc proc rw\n",
         "Disk /\r\n  Volume Name: \r\n  File System: ext2/ext3/ext4\r\n"
         "  Drive Type:  Fixed\r\n" +
             sizes},
        // A folder of the root's file system bound into the chroot names its type and
        // device; it is the same file system, so it is not listed again.
        {"a bind mount of the same device",
         "22 28 0:21 / /proc rw - proc proc rw\n"
         "30 28 254:1 /home /home rw - ext4 /dev/vda1 rw\n"
         "31 28 8:33 / /data rw - ext4 /dev/sdc1 rw\n",
         "Disk /\r\n  Volume Name: rootfs\r\n  File System: ext4\r\n"
         "  Drive Type:  Fixed\r\n" +
             sizes +
             "Disk /data\r\n  Volume Name: \r\n  File System: ext4\r\n"
             "  Drive Type:  Fixed\r\n"
             "  Total Space: 2,048.00MB\r\n  Free Space:  1,024.00MB\r\n"},
    };
    queries->spaces["/data"] = {524288, 262144, 4096};
    // 254:1 leads to vda through the link from SetUp, which is what makes the type Fixed even with
    // no mount table.
    queries->root = MountQueries::RootFileSystem{"254:1", 0xEF53};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mountTable) {
            tree.write("proc/self/mountinfo", c.mountTable);
        } else {
            tree.remove("proc/self/mountinfo");
        }
        auto source = std::make_shared<LinuxDriveSource>(tree.roots(), queries);
        const auto text = tansaku::DriveListText(tansaku::ReadDrives(source, 1s));
        EXPECT_EQ(QString::fromStdU16String(text).toStdString(), c.expected);
    }
}

TEST_F(LinuxDrives, WhenTheRootCannotBeAskedThereIsNoDriveForIt) {
    tree.remove("proc/self/mountinfo");
    // root keeps its empty default here, as if stat of "/" had failed. The source then lists
    // nothing, and asked for "/" all the same it gives code 1, Unknown, and no names.
    LinuxDriveSource source(tree.roots(), queries);
    EXPECT_TRUE(source.logicalDriveRoots().empty());
    EXPECT_EQ(source.driveType(u"/"), 1);
    EXPECT_FALSE(source.volumeInformation(u"/"));
}

TEST(MountTable, StatfsMagicNumbersNameTheirFileSystems) {
    // Related types share one number, so ext2, ext3 and ext4 cannot be told apart. A number
    // without a name comes back as hex text rather than empty.
    const std::pair<std::uint64_t, const char*> rows[] = {
        {0xEF53, "ext2/ext3/ext4"}, {0x58465342, "xfs"},   {0x9123683E, "btrfs"},
        {0x794C7630, "overlay"},    {0x01021994, "tmpfs"}, {0x6969, "nfs"},
        {0x12345678, "0x12345678"},
    };
    for (const auto& [magic, name] : rows) EXPECT_EQ(fileSystemOfMagic(magic), name) << magic;
}

TEST(MountTable, EscapedPathsAndOptionalFieldsAreRead) {
    // The number of optional fields before the "-" varies, so type and source are counted from it.
    // The backslash before b starts no octal escape and is kept, and the tab in the path does not
    // end the field.
    const auto mounts = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\b\011c rw,noatime master:1 shared:2 - ext3 /dev/root rw\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].majorMinor, "98:0");
    EXPECT_EQ(mounts[0].root, "/mnt1");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/a\\b\tc");
    EXPECT_EQ(mounts[0].fileSystem, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");
}

}  // namespace
