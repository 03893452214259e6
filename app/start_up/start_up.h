// SPDX-License-Identifier: MIT
#pragma once
// Main's steps before the main window: the program's folder made current, the settings
// file chosen, the five mail settings read, the help file path set.
//
//   std::u16string error;
//   if (!PrepareProgramState(ProgramFolder(), settingsOverride, error)) ... box ...

#include <filesystem>
#include <optional>
#include <string>

namespace tansaku {

// `settingsFile`: a settings file named on the command line, already absolute (it was
// made so before the change of folder); else the usual place for `programFolder`.
// False, with the reason in `error`, when a step failed; the steps after it did not run.
bool PrepareProgramState(const std::filesystem::path& programFolder,
                         const std::optional<std::filesystem::path>& settingsFile,
                         std::u16string& error);

// The help contents page for a program in `programFolder`: help/index.html beside the
// program when it is there (a build or a portable copy), else the install tree's
// <prefix>/share/tansaku/help/index.html.
std::filesystem::path HelpFileLocation(const std::filesystem::path& programFolder);

// The start-up error box: "アプリケーションエラー！" CR LF description, caption
// "返信 - Tansaku", exclamation icon.
void ShowStartUpError(const std::u16string& description);

// Main's steps before the window or a terminal face: PrepareProgramState for the program's
// folder, its start-up box on a failure (then false). A terminal face also says on
// standard error why a settings file was not read (the window shows no box for it).
bool PrepareProgram(const std::optional<std::filesystem::path>& settingsFile, bool terminal);

}  // namespace tansaku
