// SPDX-License-Identifier: MIT
#pragma once
// Windows code page 932 (Shift-JIS with the vendor extensions), without best fit.
// This is the only place where text and bytes meet: every conversion in the system
// goes through these functions. A character the code page lacks becomes "?" (0x3F);
// a surrogate pair (a character outside the BMP) is one character and gives one "?".
//
// On Linux, input methods produce the JIS-standard forms of seven characters
// (U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+2014); they encode like the
// Windows forms (U+FF5E, U+2225, U+FF0D, U+FFE0, U+FFE1, U+FFE2, U+2015). Decoding
// always gives the Windows forms.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hikyaku::cp932 {

// The code-page form of one UTF-16 code unit: `bytes` holds 1 or 2 bytes (lead first).
// A lone surrogate code unit has no form and gives "?".
struct CharForm {
    std::uint8_t bytes[2];
    std::uint8_t length;  // 1 or 2
};
CharForm encodeChar(char16_t c);

// The form of every UTF-16 code unit, for loops that classify many characters: an
// entry below 0x100 is one byte, any other is lead << 8 | trail. 65,536 entries.
const std::uint16_t* formTable();

// Text to bytes. A surrogate pair yields a single "?".
std::string encode(std::u16string_view text);

// Bytes to text. A double-byte code the table lacks gives one "?"; a lead byte at the
// very end of the input gives "?" too.
std::u16string decode(std::string_view bytes);

// For an IBM extension code (lead byte FA-FC, written lead << 8 | trail), the code of
// the same character among the NEC-selected IBM extensions (lead ED/EE); any other code
// comes back unchanged.
std::uint16_t necSelectedCode(std::uint16_t code);

}  // namespace hikyaku::cp932
