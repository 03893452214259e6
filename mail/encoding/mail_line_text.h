// SPDX-License-Identifier: MIT
#pragma once
// A line of a mail as it goes on the wire, made readable for a status line: its
// ISO-2022-JP runs (ESC $ B ... ESC ( B) and its RFC 2047 words ("=?ISO-2022-JP?B?...?=")
// back to text. Everything else is read as code page 932, so a line that was never
// ISO-2022-JP reads as before. Pure: no state, no I/O.

#include <string>
#include <string_view>

namespace hikyaku {

// The text of `line` (its bytes, without or with its CR LF). A word that does not decode
// stays as it is; the escape sequences themselves never reach the text.
std::u16string ReadableMailLine(std::string_view line);

}  // namespace hikyaku
