// SPDX-License-Identifier: MIT
#pragma once
// Text the system hands over in its own narrow form, and paths, as the system's UTF-16
// text:
//
//   LocalText(bytes)   a system message (strerror, an exception's what()): UTF-8 on
//                      Linux, the ANSI code page on Windows
//   PathText(path)     a file name for boxes and messages: on Linux its bytes read as
//                      UTF-8 (bytes that are not become U+FFFD), on Windows as it is
//   AsciiText(text)    a name of the program's own, in ASCII (a variable, a file name)

#include <filesystem>
#include <string>
#include <string_view>

namespace hikyaku {

std::u16string LocalText(std::string_view bytes);

std::u16string PathText(const std::filesystem::path& path);

inline std::u16string AsciiText(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace hikyaku
