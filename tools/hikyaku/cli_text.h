// SPDX-License-Identifier: MIT
#pragma once
// The program's one crossing between its UTF-16 text and the bytes of the command line,
// the environment and the output: UTF-8 whatever the locale (on Linux the arguments are
// UTF-8; on Windows they arrive as UTF-16 and only the output to a pipe or file is bytes).
// The conversion itself is the encoding module's.

#include <string>
#include <string_view>

#include "base/text/file_names.h"

namespace hikyaku::cli {

// Bytes that are not UTF-8 become U+FFFD each.
inline std::u16string fromUtf8(std::string_view bytes) { return fileNameText(bytes); }

// A lone surrogate half becomes U+FFFD.
inline std::string toUtf8(std::u16string_view text) { return platformFileName(text); }

#if defined(_WIN32)
// wchar_t is UTF-16 on Windows: the same code units, another type.
inline std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}
inline std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
#endif

}  // namespace hikyaku::cli
