#pragma once
// The drive list of the main window: what each drive answers, read from the machine,
// and the text made of it (six lines per drive, CR LF line ends).
//
//   DriveInfo       one drive's answers, shaped like the platform's drive calls
//   ReadDrives      every drive of this machine (each drive's queries at most 2 s)
//   DriveListText   the text of txtDrive for a list of drives

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tansaku {

struct DriveInfo {
    std::u16string root;                          // "/", "/home", "C:\"
    std::int32_t typeCode = 0;                    // 0 error, 1 Unknown .. 6 RAMdisk
    std::optional<std::u16string> volumeName;     // empty optional: the query failed
    std::optional<std::u16string> fileSystemName; // empty optional: the query failed
    double totalBytes = 0;
    double freeBytes = 0;
};

std::vector<DriveInfo> ReadDrives();

std::u16string DriveListText(const std::vector<DriveInfo>& drives);

}  // namespace tansaku
