// SPDX-License-Identifier: MIT
#pragma once
// The decodings a received mail needs before its text can be read: the transfer encodings
// (base64, quoted-printable), the character sets a report comes in (ISO-2022-JP as it is
// sent, UTF-8, Shift_JIS) and the encoded words of the headers. Pure: bytes in, text out.
// Broken input never fails: a byte sequence without meaning becomes U+FFFD (or "?" where
// the code page says so) and the rest is read on.

#include <optional>
#include <string>
#include <string_view>

namespace tansaku::reports {

// Base64, with line breaks and any other character outside the alphabet left out; a
// trailing partial group gives the bytes it holds.
std::string DecodeBase64(std::string_view text);

// Quoted-printable: "=XX" escapes and soft line breaks ("=" at a line's end).
std::string DecodeQuotedPrintable(std::string_view text);

// The body of a part as its Content-Transfer-Encoding says (7bit, 8bit and binary as they
// are; an unknown name is read as it stands).
std::string DecodeTransfer(std::string_view body, std::string_view encoding);

// Text of a character set ("iso-2022-jp", "utf-8", "shift_jis", "us-ascii", ... in any
// case); empty when the set is not one of them.
std::optional<std::u16string> DecodeCharset(std::string_view bytes, std::string_view charset);

// ISO-2022-JP (with the JIS X 0208 and JIS Roman sets, and the half-width katakana set
// that some Japanese mailers send) through code page 932.
std::u16string DecodeIso2022Jp(std::string_view bytes);

// UTF-8; an ill-formed sequence gives U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);

// A header's value: encoded words ("=?ISO-2022-JP?B?...?=", Q too) decoded, the blanks
// between two adjacent words dropped, other 8-bit bytes read as UTF-8 (as RFC 6532 has
// them) or, when they are not UTF-8, as code page 932.
std::u16string DecodeHeaderValue(std::string_view value);

// Lower-case ASCII letters, for the names of headers, types and character sets.
std::string AsciiLower(std::string_view text);

}  // namespace tansaku::reports
