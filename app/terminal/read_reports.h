// SPDX-License-Identifier: MIT
#pragma once
// tansaku --read-reports PATH...: the reports that came by mail, one record per mail on
// standard output (JSON Lines, or CSV with a header row), the mails that hold none
// named on standard error with their reason and counted at the end.

#include <cstddef>
#include <string>
#include <vector>

namespace tansaku {

struct ReadReportsOptions {
    std::vector<std::string> paths;  // absolute, in the file system's bytes
    bool csv = false;
    bool latest = false;  // only the newest report of each computer name
};

// A mail larger than this is no report (a report is a few KB), and is not read.
inline constexpr std::size_t LargestReportMail = 16 * 1024 * 1024;

constexpr int ExitNoInput = 66;  // a path could not be read

int RunReadReports(const ReadReportsOptions& options);

}  // namespace tansaku
