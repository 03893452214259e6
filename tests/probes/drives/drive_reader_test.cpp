// SPDX-License-Identifier: MIT
// Reading a platform's drives: order, failures, and a drive that does not answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "probes/drives/drive_list.h"
#include "probes/drives/drive_platform.h"

namespace {

using namespace std::chrono_literals;
using tansaku::DiskSpace;
using tansaku::VolumeNames;

// A gate that holds the queries of some drives until the test opens it.
struct Gate {
    // Guards open, which the waiting queries and the test's thread share.
    std::mutex mutex;
    std::condition_variable opened;
    // Nothing sets this back to false, so a query that arrives after release() passes straight
    // through.
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping and after each wake-up, so neither an earlier
        // release() nor a spurious wake-up goes wrong.
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        // Set under the lock, so a waiter cannot check the flag, miss the notification and then
        // sleep for good.
        open = true;
        opened.notify_all();
    }
};

// Answers from a list the test fills before it calls ReadDrives. Queries read that list without a
// lock, and a hung one may still be running after ReadDrives returns, so drives must not change
// once reading has begun.
class FakePlatform final : public tansaku::DrivePlatform {
  public:
    struct Drive {
        std::int32_t type = 3;
        // An empty optional stands for a query that failed; a VolumeNames with an empty label is a
        // volume that answered but has no name.
        std::optional<VolumeNames> names;
        std::optional<DiskSpace> space;
        // Where the drive goes wrong: blocked at the gate in driveType or in diskFreeSpace, or
        // throwing from driveType. volumeInformation answers at once in each case.
        enum { Answers, HangsInType, HangsInSpace, Throws } behaviour = Answers;
    };
    // A vector of pairs and not a map, because the order of the drives is part of what is tested.
    std::vector<std::pair<std::u16string, Drive>> drives;
    Gate gate;

    // Ignores behaviour, so a drive that will hang or throw is still listed by its root.
    std::vector<std::u16string> logicalDriveRoots() override {
        std::vector<std::u16string> roots;
        for (const auto& [root, drive] : drives) roots.push_back(root);
        return roots;
    }
    std::int32_t driveType(const std::u16string& root) override {
        const Drive& d = find(root);
        // Once the gate opens the call goes on and returns the type, by then too late for the
        // list.
        if (d.behaviour == Drive::HangsInType) gate.wait();
        if (d.behaviour == Drive::Throws) throw std::runtime_error("query failed");
        return d.type;
    }
    std::optional<VolumeNames> volumeInformation(const std::u16string& root) override {
        return find(root).names;
    }
    std::optional<DiskSpace> diskFreeSpace(const std::u16string& root) override {
        const Drive& d = find(root);
        if (d.behaviour == Drive::HangsInSpace) gate.wait();
        return d.space;
    }

  private:
    // Returns a reference into drives, which a hung query keeps using after it wakes.
    const Drive& find(const std::u16string& root) const {
        for (const auto& [name, drive] : drives) {
            if (name == root) return drive;
        }
        // A root that was never listed fails loudly here and does not pass for a default drive.
        throw std::logic_error("unknown root");
    }
};

TEST(ReadDrives, ListsEveryDriveInThePlatformsOrder) {
    auto platform = std::make_shared<FakePlatform>();
    platform->drives = {
        {u"/", {3, VolumeNames{u"root", u"ext4"}, DiskSpace{4096, 1024}}},
        {u"/media/cdrom", {5, std::nullopt, std::nullopt}},
        {u"/tmp", {6, VolumeNames{u"", u"tmpfs"}, DiskSpace{2048, 2048}}},
    };
    const auto drives = tansaku::ReadDrives(platform, 5s);
    // An assertion that ends the test, since the checks below index three entries.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].root, u"/");
    EXPECT_EQ(drives[0].volumeName, u"root");
    EXPECT_EQ(drives[0].fileSystemName, u"ext4");
    EXPECT_EQ(drives[0].totalBytes, 4096);
    EXPECT_EQ(drives[0].freeBytes, 1024);
    EXPECT_EQ(drives[1].root, u"/media/cdrom");
    EXPECT_EQ(drives[1].typeCode, 5);
    EXPECT_FALSE(drives[1].volumeName);
    EXPECT_FALSE(drives[1].fileSystemName);
    // A failed space query leaves the sizes at 0, while the names stay unset.
    EXPECT_EQ(drives[1].totalBytes, 0);
    // An empty label is kept as a value, unlike the unset name of the drive before it.
    EXPECT_EQ(drives[2].volumeName, u"");
}

TEST(ReadDrives, ADriveThatDoesNotAnswerIsListedAsFailedAndTheListGoesOn) {
    auto platform = std::make_shared<FakePlatform>();
    using D = FakePlatform::Drive;
    // The healthy drive comes last, so its full entry shows that two hung drives and a throwing
    // one did not stop the list.
    platform->drives = {
        {u"/mnt/hung-space", {4, VolumeNames{u"", u"nfs4"}, DiskSpace{1, 1}, D::HangsInSpace}},
        {u"/mnt/hung-type", {4, VolumeNames{u"", u"nfs"}, DiskSpace{1, 1}, D::HangsInType}},
        {u"/mnt/broken", {3, VolumeNames{u"", u"ext4"}, DiskSpace{1, 1}, D::Throws}},
        {u"/", {3, VolumeNames{u"", u"ext4"}, DiskSpace{8192, 4096}}},
    };
    // The hung queries stay hung until the list is done: it never waits for them.
    const auto drives = tansaku::ReadDrives(platform, 500ms);
    // Lets the two blocked queries run to their end; before ReadDrives has returned, this would
    // let them answer and spoil the test.
    platform->gate.release();

    const auto text = tansaku::DriveListText(drives);
    // A failed drive shows "-" for its names, while an answered but empty label is left blank, as
    // for the last drive. A type that never came reads Unknown and one that threw reads *ERROR*.
    // Sizes are scaled by 1024: 8192 gives 8KB.
    EXPECT_EQ(text,
              u"Disk /mnt/hung-space\r\n"
              u"  Volume Name: -\r\n"
              u"  File System: -\r\n"
              u"  Drive Type:  Remote\r\n"  // the type had answered in time
              u"  Total Space:  0Bytes\r\n"
              u"  Free Space:   0Bytes\r\n"
              u"Disk /mnt/hung-type\r\n"
              u"  Volume Name: -\r\n"
              u"  File System: -\r\n"
              u"  Drive Type:  Unknown\r\n"
              u"  Total Space:  0Bytes\r\n"
              u"  Free Space:   0Bytes\r\n"
              u"Disk /mnt/broken\r\n"
              u"  Volume Name: -\r\n"
              u"  File System: -\r\n"
              u"  Drive Type:  *ERROR*\r\n"
              u"  Total Space:  0Bytes\r\n"
              u"  Free Space:   0Bytes\r\n"
              u"Disk /\r\n"
              u"  Volume Name: \r\n"
              u"  File System: ext4\r\n"
              u"  Drive Type:  Fixed\r\n"
              u"  Total Space: 8KB\r\n"
              u"  Free Space:  4KB\r\n");
}

TEST(ReadDrives, NoPlatformOrNoDrivesGiveAnEmptyList) {
    EXPECT_TRUE(tansaku::ReadDrives(nullptr, 1s).empty());
    EXPECT_TRUE(tansaku::ReadDrives(std::make_shared<FakePlatform>(), 1s).empty());
}

// Runs against the real machine with the default arguments, so it checks only what holds on any
// Linux system with a mount at the root.
TEST(ReadDrives, ThisMachineHasItsRootFolderAmongItsDrives) {
    const auto drives = tansaku::ReadDrives();
    const auto root = std::find_if(drives.begin(), drives.end(),
                                   [](const tansaku::DriveInfo& d) { return d.root == u"/"; });
    if (root == drives.end()) {
        // In a chroot the mount table shows no mount at the root folder.
        std::ifstream table("/proc/self/mountinfo");
        std::string id, parent, device, folder, point;
        bool rootMounted = false;
        for (std::string line; std::getline(table, line);) {
            // The mount point is the fifth field of a mountinfo line; the rest of the line is not
            // read.
            std::istringstream(line) >> id >> parent >> device >> folder >> point;
            rootMounted = rootMounted || point == "/";
        }
        // Skips only when the mount table agrees that nothing is mounted at the root. Otherwise
        // the assertion below fails, because the drive was missed.
        if (!rootMounted) GTEST_SKIP() << "no mount at / in this machine's mount table";
    }
    ASSERT_NE(root, drives.end());
    EXPECT_TRUE(root->fileSystemName.has_value());
    // df reads the same statvfs figures: its size in bytes is the total shown.
    if (FILE* df = ::popen("df -B1 --output=size / 2>/dev/null | tail -n 1", "r")) {
        char line[64] = {};
        // tail drops df's heading and leaves one number. If df gives no output, fgets returns null
        // and the comparison is left out.
        const bool read = std::fgets(line, sizeof line, df) != nullptr;
        ::pclose(df);
        if (read) {
            EXPECT_EQ(root->totalBytes, std::strtod(line, nullptr));
        }
    }
    // Still checks the size where df could not be run.
    EXPECT_GT(root->totalBytes, 0);
}

}  // namespace
