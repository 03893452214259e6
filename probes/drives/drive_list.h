// SPDX-License-Identifier: MIT
#pragma once
// The drive list of the main window: what each drive answers, read from the machine,
// and the text made of it (six lines per drive, CR LF line ends).
//
//   DriveInfo       one drive's answers, shaped like the platform's drive calls
//   ReadDrives      every drive of this machine (each drive's queries at most 2 s)
//   DriveListText   the text of txtDrive for a list of drives
//
// Also offered, for other platforms' sources and for tests: ReadDrives over any
// DrivePlatform (drive_platform.h) with its own time limit, and the pieces of the text
// (a size line, the KB figure, a type name).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tansaku {

struct DriveInfo {
    std::u16string root;                           // "/", "/home", "C:\"
    std::int32_t typeCode = 0;                     // 0 error, 1 Unknown .. 6 RAMdisk
    std::optional<std::u16string> volumeName;      // empty optional: the query failed
    std::optional<std::u16string> fileSystemName;  // empty optional: the query failed
    double totalBytes = 0;
    double freeBytes = 0;
};

std::vector<DriveInfo> ReadDrives();

std::u16string DriveListText(const std::vector<DriveInfo>& drives);

class DrivePlatform;

// How long one drive's queries may take before it is listed as a failed drive.
inline constexpr std::chrono::milliseconds DriveQueryLimit{2000};

// Every drive `platform` names, in its order. Each drive's queries run on a worker thread
// of their own (all drives at once) and get `perDrive` to answer; a drive that has not
// answered by then is listed like a drive whose queries failed (no names, sizes of 0,
// the type if that much had answered, else 1 Unknown), and its worker is left to finish
// on its own: the platform is shared with it for that reason.
std::vector<DriveInfo> ReadDrives(std::shared_ptr<DrivePlatform> platform,
                                  std::chrono::milliseconds perDrive = DriveQueryLimit);

// One size line: `label` followed by the byte count in Bytes (b <= 1024), KB
// (b <= 1,048,576) or MB ("##,##0.00"), without a line end.
std::u16string DriveSizeLine(std::u16string_view label, double bytes);

// The KB figure: up to 15 significant digits, no grouping, no trailing zeros
// ("1000.5", "1024", "1.0009765625").
std::u16string KilobyteText(double kilobytes);

// "Unknown", "Removable", "Fixed", "Remote", "CD-Rom", "RAMdisk" or "*ERROR*".
std::u16string DriveTypeName(std::int32_t typeCode);

}  // namespace tansaku
