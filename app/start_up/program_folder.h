// SPDX-License-Identifier: MIT
#pragma once
// The folder of the running program file, without a final "/", in the platform's own
// form (on Linux its bytes: a folder name that is not UTF-8 stays as it is).
//
//   RememberStartName(argv[0])   once, first thing in main, while the start folder is current
//   ProgramFolder()              /proc/self/exe; without /proc, the remembered name
//                                (Windows: the program module's own file name)

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku {

// Keeps the name the program was started by, made absolute against the current folder.
void RememberStartName(const char* argv0);

std::filesystem::path ProgramFolder();

// Linux: the program file a start name stands for: a name with a "/" against `startFolder`, a bare
// name looked up in the absolute folders of `pathVariable` (the first executable regular
// file). Links are followed, so the folder is that of the file itself. Nothing when it
// cannot be found.
std::optional<std::filesystem::path> ProgramFileFromStartName(
    const std::string& startName, const std::filesystem::path& startFolder,
    std::string_view pathVariable);

}  // namespace tansaku
