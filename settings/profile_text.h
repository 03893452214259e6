// SPDX-License-Identifier: MIT
#pragma once
// The INI (profile) format on the bytes of a whole file, code page 932, as the Windows
// profile functions read and write it for one value. Pure: bytes in, bytes out.
//
//   fileEncoding        which encoding a file is read and written back in
//   findProfileValue    the raw text after "key=" in "[section]", or nothing
//   profileValueText    that text as a reader returns it (blanks, quotes)
//   profileValueAsRead  the same, cut to 254 bytes of code page 932
//   withProfileValue    the file after writing one value
//
// Sections and keys are found without regard to the case of ASCII letters (a double-byte
// character compares exactly). Only the first section of a name counts, and within it the
// first line of a key. Lines may end in CR LF, LF or CR; lines without "=" are not keys.
// A line's text ends at its first NUL byte, as a C string does; the rest of the line is
// not read. A UTF-8 byte-order mark at the start of the file is not part of its first
// line, and a write keeps it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku::profile {

enum class Encoding { Cp932, Utf8 };

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// UTF-8 for a file that starts with the UTF-8 byte-order mark, or that is valid UTF-8 and
// holds a byte outside ASCII; code page 932 for any other (an ASCII or an empty file too).
Encoding fileEncoding(std::string_view file);

// A byte that begins a double-byte character in code page 932.
bool isLeadByte(unsigned char byte);

// Section and key are bytes in the file's encoding.
std::optional<std::string> findProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key,
                                            Encoding encoding = Encoding::Cp932);

// Surrounding blanks and tabs removed, then one pair of enclosing quotes: double quotes
// or single quotes, the same at both ends.
std::string profileValueText(std::string_view raw);

// profileValueText cut to at most `limit` bytes of code page 932 without splitting a
// double-byte character.
std::string profileValueAsRead(std::string_view raw, std::size_t limit = 254);

// The file with `value` for `key` in `section`: an existing key's value is replaced in its
// line; a new key goes after the last line of its section that is not blank; a new
// section goes at the end of the file. Every other byte stays as it was. New lines end
// as the file's first line does (CR LF in a file that has no line end yet). A CR or LF in
// the value is written as a blank, so a value never starts a line of its own. Section,
// key and value are bytes in the file's encoding.
std::string withProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value, Encoding encoding = Encoding::Cp932);

}  // namespace tansaku::profile
