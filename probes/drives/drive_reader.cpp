// SPDX-License-Identifier: MIT
// Asking a platform about its drives without ever waiting long for one of them: a hung
// network mount blocks statvfs for good, so every drive's queries run on a worker thread
// and the list waits for each with a time limit. Workers that do not answer in time are
// left behind detached; they share the platform and their result slot, so whatever they
// finish with later lands in memory that still exists and nobody reads.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "probes/drives/drive_list.h"
#include "probes/drives/drive_platform.h"

namespace tansaku {

namespace {

struct DriveSlot {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<std::int32_t> typeCode;  // set as soon as the type has answered
    DriveInfo info;
};

void queryDrive(DrivePlatform& platform, DriveSlot& slot, const std::u16string& root) {
    DriveInfo info;
    info.root = root;
    try {
        info.typeCode = platform.driveType(root);
        {
            std::lock_guard lock(slot.mutex);
            slot.typeCode = info.typeCode;
        }
        if (auto names = platform.volumeInformation(root)) {
            info.volumeName = std::move(names->volumeName);
            info.fileSystemName = std::move(names->fileSystemName);
        }
        if (const auto space = platform.diskFreeSpace(root)) {
            info.totalBytes = space->totalBytes;
            info.freeBytes = space->freeBytes;
        }
    } catch (...) {
        // A query that fails this way counts as failed; what had answered stays.
    }
    std::lock_guard lock(slot.mutex);
    slot.info = std::move(info);
    slot.done = true;
    slot.answered.notify_all();
}

DriveInfo failedDrive(const std::u16string& root, std::optional<std::int32_t> typeCode) {
    DriveInfo info;
    info.root = root;
    info.typeCode = typeCode.value_or(1);
    return info;
}

}  // namespace

std::vector<DriveInfo> ReadDrives(std::shared_ptr<DrivePlatform> platform,
                                  std::chrono::milliseconds perDrive) {
    std::vector<DriveInfo> drives;
    if (!platform) return drives;
    std::vector<std::u16string> roots;
    try {
        roots = platform->logicalDriveRoots();
    } catch (...) {
        return drives;
    }

    struct Started {
        std::u16string root;
        std::shared_ptr<DriveSlot> slot;
        std::chrono::steady_clock::time_point deadline;
        bool running = false;
    };
    std::vector<Started> started;
    started.reserve(roots.size());
    for (const auto& root : roots) {
        Started entry{root, std::make_shared<DriveSlot>(),
                      std::chrono::steady_clock::now() + perDrive};
        try {
            std::thread([platform, slot = entry.slot, root] {
                queryDrive(*platform, *slot, root);
            }).detach();
            entry.running = true;
        } catch (const std::exception&) {
            // No thread to be had: the drive is listed as not answering.
        }
        started.push_back(std::move(entry));
    }

    for (auto& entry : started) {
        if (!entry.running) {
            drives.push_back(failedDrive(entry.root, std::nullopt));
            continue;
        }
        std::unique_lock lock(entry.slot->mutex);
        if (entry.slot->answered.wait_until(lock, entry.deadline,
                                            [&] { return entry.slot->done; })) {
            drives.push_back(entry.slot->info);
        } else {
            drives.push_back(failedDrive(entry.root, entry.slot->typeCode));
        }
    }
    return drives;
}

}  // namespace tansaku
