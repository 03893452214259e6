// SPDX-License-Identifier: MIT
#pragma once
// Tansaku's command line. Pure: the arguments in, what to do out.
//
//   tansaku                 the main window (the report on standard output without a display)
//   tansaku --report        the mailed report, UTF-8 with CR LF line ends
//   tansaku --json          the same values as one JSON object
//   tansaku --send          the report mailed with the saved settings (terminal send form)
//   tansaku --read-reports [--csv] [--latest] PATH...
//                           the reports in mail files, Maildir folders and mbox files
//   --settings FILE         another settings file; --help; --version

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tansaku {

enum class Mode { Window, Report, Json, Send, ReadReports, Help, Version };

constexpr int ExitUsage = 64;        // bad command line
constexpr int ExitUnavailable = 69;  // --send: the mail component cannot be created

struct CommandLine {
    Mode mode = Mode::Window;
    // --settings, made absolute against the folder the program was started in; the
    // argument's own bytes, whatever their encoding.
    std::optional<std::filesystem::path> settingsFile;
    // --read-reports: its paths (made absolute like --settings, in the arguments' own
    // bytes; "-" is /dev/stdin), --csv and --latest.
    std::vector<std::string> reportPaths;
    bool csv = false;
    bool latest = false;
};

struct CommandLineResult {
    std::optional<CommandLine> commandLine;
    std::u16string error;  // why it was refused, when commandLine is empty
};

// `arguments` without the program name, as the platform gave them (bytes on Linux, UTF-8
// made from the wide command line on Windows); `startFolder` the current folder at start.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& startFolder);

std::u16string UsageText();
std::u16string HelpText();
std::u16string VersionText();

}  // namespace tansaku
