// SPDX-License-Identifier: MIT
#include "probes/win32/drive_source.h"

#include <algorithm>

#include "probes/drives/drive_strings.h"
#include "probes/win32/win32_calls.h"

namespace tansaku::probes::win32 {

namespace {
// Answers questions about drives by handing each root to one Windows call through calls_ and
// turning the raw result into text, numbers or nullopt. The queries about a single root first
// create a QuietDriveErrors, which changes the calling thread's error mode until the method
// returns. Text passes between char16_t and wchar_t by a pointer cast, which relies on wchar_t
// being 16 bits wide, as it is on Windows.
const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Scans without a bound, so the text must hold a NUL.
std::u16string textOf(const wchar_t* text) {
    const wchar_t* end = text;
    while (*end != L'\0') ++end;
    return std::u16string(reinterpret_cast<const char16_t*>(text), end - text);
}

// A double holds byte counts exactly up to 2^53, about 9 million gigabytes.
double bytesOf(const ULARGE_INTEGER& value) { return static_cast<double>(value.QuadPart); }
}  // namespace

Win32DriveSource::Win32DriveSource() : Win32DriveSource(std::make_shared<Win32Calls>()) {}

Win32DriveSource::Win32DriveSource(std::shared_ptr<Win32Calls> calls) : calls_(std::move(calls)) {}

std::vector<std::u16string> Win32DriveSource::logicalDriveRoots() {
    // Passes on the raw call alone; the buffer and its growth belong to LogicalDriveRoots.
    return LogicalDriveRoots([this](std::uint32_t length, char* buffer) {
        return static_cast<std::uint32_t>(calls_->GetLogicalDriveStringsA(length, buffer));
    });
}

std::int32_t Win32DriveSource::driveType(const std::u16string& root) {
    const QuietDriveErrors quiet;
    return static_cast<std::int32_t>(calls_->GetDriveTypeW(wide(root)));
}

std::optional<VolumeNames> Win32DriveSource::volumeInformation(const std::u16string& root) {
    const QuietDriveErrors quiet;
    wchar_t name[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0, longest = 0, flags = 0;
    if (!calls_->GetVolumeInformationW(wide(root), name, MAX_PATH + 1, &serial, &longest, &flags,
                                       fileSystem, MAX_PATH + 1))
        return std::nullopt;
    // Closes both arrays at their last element, so that textOf stops inside them whatever a
    // derived Win32Calls wrote.
    name[MAX_PATH] = L'\0';
    fileSystem[MAX_PATH] = L'\0';
    return VolumeNames{textOf(name), textOf(fileSystem)};
}

std::optional<DiskSpace> Win32DriveSource::diskFreeSpace(const std::u16string& root) {
    const QuietDriveErrors quiet;
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (!calls_->GetDiskFreeSpaceExW(wide(root), &freeToCaller, &total, &totalFree))
        return std::nullopt;
    // Every free byte, not only those a disk quota leaves to this user.
    return DiskSpace{bytesOf(total), bytesOf(totalFree)};
}

}  // namespace tansaku::probes::win32
