// SPDX-License-Identifier: MIT
#pragma once
// What the option reader needs from its platform (options_posix.cpp, options_win32.cpp):
// file names as the system's paths, and the lines of the help text that differ.

#include <filesystem>
#include <string>
#include <string_view>

namespace hikyaku::cli {

std::filesystem::path pathOf(std::u16string_view text);
std::u16string textOf(const std::filesystem::path& path);

// The help text's note on the command line's text, its lines for --gui and --no-gui, for
// --password-file, and
// those for --register and --unregister (each ends with a line end).
std::u16string_view argumentsHelp();
std::u16string_view windowHelp();
std::u16string_view passwordHelp();
std::u16string_view registrationHelp();

}  // namespace hikyaku::cli
