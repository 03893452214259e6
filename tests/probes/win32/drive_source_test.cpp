// SPDX-License-Identifier: MIT
// The Win32 drive source: Wine's own drives, then scripted drives for what a Wine prefix
// has not (an empty CD drive, many drive letters, a network drive that hangs).

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "probes/win32/drive_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "base/text/cp932.h"
#include "probes/drives/drive_list.h"
#include "probes/win32/win32_calls.h"

using tansaku::DriveInfo;
using tansaku::probes::win32::Win32Calls;
using tansaku::probes::win32::Win32DriveSource;

namespace {

// The pointer leads into the vector passed in, so it holds only while that vector lives unchanged.
// A root that is not listed gives null.
const DriveInfo* find(const std::vector<DriveInfo>& drives, const std::u16string& root) {
    const auto at = std::find_if(drives.begin(), drives.end(),
                                 [&](const DriveInfo& d) { return d.root == root; });
    return at == drives.end() ? nullptr : &*at;
}

}  // namespace

// A Wine prefix has C: (its drive_c folder) and Z: (the Linux root), both fixed disks.
TEST(ProbesWin32Drives, WinesDrivesAreListed) {
    const std::vector<DriveInfo> drives = tansaku::ReadDrives();
    for (const std::u16string root : {u"C:\\", u"Z:\\"}) {
        const DriveInfo* drive = find(drives, root);
        // ASSERT leaves the test here, so the lines below never follow a null pointer. The root is
        // encoded to bytes for the message.
        ASSERT_NE(drive, nullptr) << hikyaku::cp932::encode(root);
        // 3 is DRIVE_FIXED.
        EXPECT_EQ(drive->typeCode, 3);
        ASSERT_TRUE(drive->fileSystemName.has_value());
        EXPECT_FALSE(drive->fileSystemName->empty());
        EXPECT_GT(drive->totalBytes, 0);
        EXPECT_GT(drive->freeBytes, 0);
        EXPECT_LE(drive->freeBytes, drive->totalBytes);
    }
    // Every root is a letter, a colon and a backslash, in the letters' order.
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // The length is asserted first because substr(1) throws on an empty root.
        ASSERT_EQ(drives[i].root.size(), 3u);
        EXPECT_EQ(drives[i].root.substr(1), u":\\");
        if (i > 0) {
            // Strictly less, so a root listed twice fails as well as one out of order.
            EXPECT_LT(drives[i - 1].root, drives[i].root);
        }
    }
    const std::u16string text = tansaku::DriveListText(drives);
    // The match stops before the label, whose text depends on the prefix.
    EXPECT_NE(text.find(u"Disk C:\\\r\n  Volume Name: "), std::u16string::npos);
    EXPECT_NE(text.find(u"  Drive Type:  Fixed\r\n"), std::u16string::npos);
}

namespace {

// The tests fill this by position, so a new field belongs at the end; one put in the middle would
// shift the values of the drives below.
struct ScriptedDrive {
    UINT type = DRIVE_FIXED;
    const wchar_t* label = L"";
    const wchar_t* fileSystem = L"NTFS";
    // The two free figures are kept apart so that a drive can show which of them the list prints.
    ULONGLONG total = 0, totalFree = 0, freeToCaller = 0;
    DWORD volumeError = ERROR_SUCCESS;  // the error of both volume calls, when set
    // Only GetVolumeInformationW looks at this; the drive type is still answered at once.
    bool hangs = false;
};

class ScriptedDriveCalls : public Win32Calls {
  public:
    // The map sorts by root, so the drive string comes out in letter order however the test fills
    // it. It is filled before ReadDrives and only read during it.
    std::map<std::wstring, ScriptedDrive> drives;
    std::atomic<int> loudCalls{0};  // calls made while the thread could show a box
    // Atomic because the test sets it while a hung call on another thread is polling it.
    std::atomic<bool> release{false};

    DWORD GetLogicalDriveStringsA(DWORD length, char* buffer) override {
        std::string list;
        for (const auto& [root, drive] : drives) {
            for (wchar_t c : root) list += static_cast<char>(c);
            list += '\0';
        }
        // As in Windows, a short buffer gets the needed size with the final null, a filled one the
        // length without it. Five roots take 5 * 4 = 20 characters, so the answer is 21, then 20.
        if (list.size() + 1 > length) return static_cast<DWORD>(list.size() + 1);
        std::memcpy(buffer, list.data(), list.size());
        // Each root already ends in a null; this second one ends the list.
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    UINT GetDriveTypeW(const wchar_t* root) override {
        checkQuiet();
        return drives.at(root).type;
    }
    BOOL GetVolumeInformationW(const wchar_t* root, wchar_t* name, DWORD nameSize, DWORD*, DWORD*,
                               DWORD*, wchar_t* fileSystem, DWORD fileSystemSize) override {
        checkQuiet();
        const ScriptedDrive& d = drives.at(root);
        // Looks again every 10 ms until the test releases it, then answers as usual. The caller's
        // buffers must therefore outlive the wait.
        if (d.hangs) {
            while (!release) Sleep(10);
        }
        if (d.volumeError != ERROR_SUCCESS) {
            SetLastError(d.volumeError);
            return FALSE;
        }
        // wcsncpy adds no null when the text fills the buffer, so scripted labels and file system
        // names must stay shorter than the sizes passed.
        wcsncpy(name, d.label, nameSize);
        wcsncpy(fileSystem, d.fileSystem, fileSystemSize);
        return TRUE;
    }
    BOOL GetDiskFreeSpaceExW(const wchar_t* root, ULARGE_INTEGER* freeToCaller,
                             ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) override {
        checkQuiet();
        const ScriptedDrive& d = drives.at(root);
        // On failure the three outputs are left unwritten; the caller has only FALSE and the
        // thread's last error.
        if (d.volumeError != ERROR_SUCCESS) {
            SetLastError(d.volumeError);
            return FALSE;
        }
        freeToCaller->QuadPart = d.freeToCaller;
        total->QuadPart = d.total;
        totalFree->QuadPart = d.totalFree;
        return TRUE;
    }

  private:
    // The error mode belongs to the calling thread, so this must run inside each call, on the
    // thread that makes it. Without SEM_FAILCRITICALERRORS, Windows may show a box for a drive
    // with no disk in it.
    void checkQuiet() {
        if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) ++loudCalls;
    }
};

}  // namespace

TEST(ProbesWin32Drives, ScriptedDrivesGiveTheirSixLines) {
    auto calls = std::make_shared<ScriptedDriveCalls>();
    // Five drives need more than the first buffer of 10 characters.
    calls->drives[L"A:\\"] = {DRIVE_REMOVABLE, L"", L"", 0, 0, 0, ERROR_NOT_READY};
    // The free line must come from the total free figure: 2,147,483,648 / 1,048,576 = 2,048.00MB.
    // The caller's 1,000,000 bytes must not show. The total is 20,000,000,000 / 1,048,576 =
    // 19,073.49MB.
    calls->drives[L"C:\\"] = {DRIVE_FIXED,
                              L"\x30b7\x30b9\x30c6\x30e0",  // システム
                              L"NTFS",
                              20'000'000'000ULL,
                              2'147'483'648ULL,
                              1'000'000ULL};
    calls->drives[L"D:\\"] = {DRIVE_CDROM, L"", L"", 0, 0, 0, ERROR_NOT_READY};
    // Exactly 1024 stays in the smaller unit: 1024 bytes here, and 1,048,576 bytes on R: as
    // 1024KB.
    calls->drives[L"M:\\"] = {DRIVE_REMOTE, L"share", L"SMB", 1024, 1024, 1024};
    // An empty label prints as nothing, while a failed volume call prints "-". The free space is
    // 2,000 / 1024 = 1.953125KB.
    calls->drives[L"R:\\"] = {DRIVE_RAMDISK, L"", L"FAT32", 1'048'576, 2'000, 2'000};
    const auto drives = tansaku::ReadDrives(std::make_shared<Win32DriveSource>(calls));
    EXPECT_EQ(calls->loudCalls, 0) << "every drive call is made with the system box off";
    EXPECT_EQ(hikyaku::cp932::encode(tansaku::DriveListText(drives)),
              hikyaku::cp932::encode(u"Disk A:\\\r\n"
                                     u"  Volume Name: -\r\n"
                                     u"  File System: -\r\n"
                                     u"  Drive Type:  Removable\r\n"
                                     u"  Total Space:  0Bytes\r\n"
                                     u"  Free Space:   0Bytes\r\n"
                                     u"Disk C:\\\r\n"
                                     u"  Volume Name: システム\r\n"
                                     u"  File System: NTFS\r\n"
                                     u"  Drive Type:  Fixed\r\n"
                                     u"  Total Space: 19,073.49MB\r\n"
                                     u"  Free Space:  2,048.00MB\r\n"
                                     u"Disk D:\\\r\n"
                                     u"  Volume Name: -\r\n"
                                     u"  File System: -\r\n"
                                     u"  Drive Type:  CD-Rom\r\n"
                                     u"  Total Space:  0Bytes\r\n"
                                     u"  Free Space:   0Bytes\r\n"
                                     u"Disk M:\\\r\n"
                                     u"  Volume Name: share\r\n"
                                     u"  File System: SMB\r\n"
                                     u"  Drive Type:  Remote\r\n"
                                     u"  Total Space:  1024Bytes\r\n"
                                     u"  Free Space:   1024Bytes\r\n"
                                     u"Disk R:\\\r\n"
                                     u"  Volume Name: \r\n"
                                     u"  File System: FAT32\r\n"
                                     u"  Drive Type:  RAMdisk\r\n"
                                     u"  Total Space: 1024KB\r\n"
                                     u"  Free Space:  1.953125KB\r\n"));
}

// A network drive that does not answer is listed as failed after its time limit, and the
// drives after it are still listed (the drive stays hung until the list is made, so a list
// that waited for it would never come back).
TEST(ProbesWin32Drives, AHangingDriveDoesNotHoldTheList) {
    auto calls = std::make_shared<ScriptedDriveCalls>();
    // No error is set, so only the time limit can make this drive fail.
    calls->drives[L"N:\\"] = {DRIVE_REMOTE, L"", L"", 0, 0, 0, ERROR_SUCCESS, true};
    calls->drives[L"X:\\"] = {DRIVE_FIXED, L"data", L"NTFS", 4096, 2048, 2048};
    const auto drives = tansaku::ReadDrives(std::make_shared<Win32DriveSource>(calls),
                                            std::chrono::milliseconds(300));
    // This comes after the list is made, to prove that the list did not wait, and before the
    // assertions, since one that leaves the test early would keep the hung call looping.
    calls->release = true;
    ASSERT_EQ(drives.size(), 2u);
    // 4 is DRIVE_REMOTE: the type is kept although the volume call never answered in time.
    EXPECT_EQ(drives[0].typeCode, 4);
    EXPECT_FALSE(drives[0].volumeName.has_value());
    EXPECT_EQ(drives[1].volumeName, std::optional<std::u16string>(u"data"));
}
