// SPDX-License-Identifier: MIT
#pragma once
// Japanese text for Internet mail: half-width kana widening, ISO-2022-JP, RFC 2047
// header words, header folding and base64. Pure routines: no state between calls,
// no user interface, no network.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hikyaku {

// Widens half-width katakana; a kana followed by a voiced mark composes where
// JIS X 0208 has one character (ｶﾞ → ガ).
std::u16string ToFullWidthKana(std::u16string_view text);

// True when the text holds a double-byte character or a half-width katakana.
// In place: half-width katakana are widened one by one (ｶﾞ → カ゛), stray high
// single bytes become ".". The length never changes.
bool CheckJapanese(std::u16string& text);

// One Shift-JIS double-byte code to its JIS X 0208 row/cell bytes, in place.
// Codes outside the convertible ranges become 00 00.
void SjisToJis(std::uint8_t& lead, std::uint8_t& trail);

// Text to ISO-2022-JP. Each character of the result stands for one byte of the stream;
// ESC $ B ... ESC ( B brackets each run of double-byte characters. IBM extension codes
// (lead FA-FC) are written as their NEC-selected twins (lead ED/EE). No NUL ever leaves
// it: a code with no JIS form (user-defined area), a stray high single byte, a
// character outside the BMP, a character without a code-page form, NUL and ESC (so
// that only the two escape sequences above ever occur) are each written as one "?" in
// ASCII mode.
std::u16string ConvertToJis(std::u16string_view text);
// The same stream appended to `out` as the bytes themselves, so that a long text costs
// its bytes once and not a character for each of them.
void AppendJisBytes(std::u16string_view text, std::string& out);

// One RFC 2047 word: "=?ISO-2022-JP?B?" + base64 + "?=".
std::u16string EncodeWord(std::u16string_view run);

// Encoded words for every non-ASCII run of a header block (at most 18 characters a
// word, one space inserted before each run and after each word). Other characters are
// written as their one-byte forms, and a character without a JIS X 0208 form (stray
// high single byte, user-defined area) as "?", so the result is ASCII.
std::u16string EncodeHeader(std::u16string_view block);

// Folds every CR LF-ended line at spaces so that no line passes 75 characters
// unless a single piece is longer.
std::u16string FoldHeader(std::u16string_view block);
// The same appended to `out`.
void AppendFoldedHeader(std::u16string_view block, std::u16string& out);

// The inside of a quoted string: a backslash before every character whose one-byte
// form is `"` or `\` (U+00A5 too, which the code page writes as the byte 5C), so that
// the text can neither close the string nor escape its closing quote.
std::u16string EscapeQuoted(std::u16string_view text);

// A header text whose runs too long for a line are written as encoded words. A run is a
// stretch without a space and without a character that EncodeHeader puts into a word;
// a run of more than `longest` one-byte forms becomes words of at most 42 bytes (74
// characters) separated by one space, so that FoldHeader can fold between them and a
// reader decodes exactly the run. A space sets the words off at the start and the end
// of the text. With `quoted` the text is the inside of a quoted string (EscapeQuoted):
// a backslash escapes the next character, and the words hold the unescaped text.
// Shorter runs, and everything else, are left as they are.
std::u16string EncodeLongRuns(std::u16string_view text, std::size_t longest, bool quoted);

// An ISO-2022-JP text (one character a byte, lines ended by CR LF) with every line of
// more than `limit` bytes broken before the limit at a character boundary: a kanji run
// is closed with ESC ( B before the break and reopened with ESC $ B after it. Lines of
// `limit` bytes or fewer are left untouched.
std::u16string BreakLongLines(std::u16string_view jis, std::size_t limit = 998);
// The same on the bytes of the stream, appended to `out`.
void AppendBrokenLines(std::string_view jis, std::string& out, std::size_t limit = 998);

// RFC 4648 base64, "=" padding, one unbroken line.
std::u16string EncodeBase64(const std::uint8_t* bytes, std::size_t count);
inline std::u16string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    return EncodeBase64(bytes.data(), bytes.size());
}

// 0..63 to its base64 character; any other value gives an empty text.
std::u16string Base64Char(std::int32_t value);

// A whole file as base64, read in pieces of 32,766 bytes. `ok` (when given) is set to
// false when the file cannot be opened or read, is not a regular file, its text does
// not fit in memory, or the bytes read differ in number from its size at open (it
// changed while it was read); the result is then empty. The path is text; on Linux it is handed to
// the system as UTF-8.
std::u16string EncodeFileBase64(const std::u16string& path, bool* ok = nullptr);

// The same base64 text appended to `out` in lines of at most `lineLength` characters,
// each ended by CR LF (RFC 2045 asks for 76); an empty file appends nothing. `out` is
// grown once, from the file's size. False, with `out` as it was, when the file cannot
// be read or changed while it was read; `changed` (when given) tells the second case.
bool AppendFileBase64Lines(const std::u16string& path, std::u16string& out,
                           std::size_t lineLength = 76, bool* changed = nullptr);

// Base64 of `count` bytes appended to `out` as bytes (the alphabet is ASCII), in lines
// of 76 characters, each ended by CR LF; the last line may be shorter. A piece of a
// multiple of 57 bytes is whole lines, so pieces appended one after another give the
// lines of the whole, as AppendFileBase64Lines writes them.
void AppendBase64LineBytes(const std::uint8_t* bytes, std::size_t count, std::string& out);

// How many characters AppendFileBase64Lines writes for a file of `size` bytes.
std::size_t Base64LinesLength(std::uint64_t size, std::size_t lineLength = 76);

}  // namespace hikyaku
