// SPDX-License-Identifier: MIT
#pragma once
// File names between the system's text and the platform. On Linux a file name is a
// byte string, by convention UTF-8, whatever the code page: file names are not
// code-page text and do not go through cp932.h. (On Windows a name is UTF-16 already and
// goes to the system's wide calls as it is; see file_pieces_win32.cpp.)

#include <string>
#include <string_view>

namespace hikyaku {

// UTF-16 text to the platform's form of a file name (UTF-8). A lone surrogate half
// becomes U+FFFD.
std::string platformFileName(std::u16string_view name);

// The platform's form of a file name (UTF-8) to text. Bytes that are not UTF-8
// become U+FFFD each.
std::u16string fileNameText(std::string_view name);

// Text as UTF-8 bytes where a protocol asks for UTF-8 (the SMTP login, RFC 4616), the
// same conversion as for file names.
inline std::string Utf8Bytes(std::u16string_view text) { return platformFileName(text); }

}  // namespace hikyaku
