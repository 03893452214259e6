#pragma once
// The INI (profile) format on the bytes of a whole file, code page 932, as the Windows
// profile functions read and write it for one value. Pure: bytes in, bytes out.
//
//   findProfileValue    the raw text after "key=" in "[section]", or nothing
//   profileValueAsRead  that text as a reader returns it (blanks, quotes, 254 bytes)
//   withProfileValue    the file after writing one value
//
// Sections and keys are found without regard to the case of ASCII letters (a double-byte
// character compares exactly). Only the first section of a name counts, and within it the
// first line of a key. Lines may end in CR LF, LF or CR; lines without "=" are not keys.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku::profile {

// A byte that begins a double-byte character in code page 932.
bool isLeadByte(unsigned char byte);

std::optional<std::string> findProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key);

// Surrounding blanks and tabs removed, then one pair of enclosing double quotes, then cut
// to at most `limit` bytes without splitting a double-byte character.
std::string profileValueAsRead(std::string_view raw, std::size_t limit = 254);

// The file with `value` for `key` in `section`: an existing key's value is replaced in its
// line; a new key goes after the last line of its section that is not blank; a new
// section goes at the end of the file. Every other byte stays as it was. New lines end
// as the file's first line does (CR LF in a file that has no line end yet). A CR or LF in
// the value is written as a blank, so a value never starts a line of its own.
std::string withProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace tansaku::profile
