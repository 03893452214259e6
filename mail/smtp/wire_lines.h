// SPDX-License-Identifier: MIT
#pragma once
// Pure pieces of DATA: how the message text is cut into batches of whole lines, and how
// lines go on the wire (a leading "." doubled, CR LF line ends).

#include <cstddef>
#include <string>
#include <string_view>

namespace hikyaku {

// Where a batch of whole lines that starts at `offset` ends: just past the first CR LF at
// or after offset + `chars` (a line is never cut), or the end of the text.
std::size_t BatchEnd(std::u16string_view text, std::size_t offset, std::size_t chars);

// The last line of `lines` (text that ends with CR LF or at the end of the message), with
// a leading "." doubled.
std::u16string LastStuffedLine(std::u16string_view lines);

// The last line of `bytes` (whole lines, the last one ended by CR LF or not), without
// its CR LF.
std::string_view LastLine(std::string_view bytes);

// Appends the code-page bytes of whole lines as they go on the wire during DATA: a "."
// at the start of a line doubled, every line ended by CR LF (one is added when the text
// does not end with it). `bytes` must start at the start of a line. In Shift-JIS no byte
// of a double-byte character is CR, LF or ".", so the bytes can be read line by line.
void AppendWireLines(std::string& out, std::string_view bytes);

// Whether AppendWireLines would append `bytes` unchanged (no line starts with ".", and
// the bytes end with CR LF), so that they can go on the wire as they are.
bool IsWireReady(std::string_view bytes);

}  // namespace hikyaku
