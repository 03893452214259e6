#pragma once
// Pure pieces of the SMTP conversation: when a server reply is whole, its code, and how
// the message text is cut into lines and written to the wire.

#include <cstddef>
#include <string>
#include <string_view>

namespace hikyaku {

// A reply is whole when the bytes end with a line end and the last line is not a
// continuation line (three digits and "-"). So "250-a\r\n250 b\r\n" is whole and
// "220-hello\r\n" is not; a line that is no reply line at all ("hello\r\n") ends the
// reply too, so that it is judged (and refused) at once. A bare LF is taken as a line end.
bool ReplyComplete(std::string_view bytes);

// The first three characters of a reply (fewer when it is shorter).
std::u16string_view ReplyCode(std::u16string_view reply);

// The line that starts at `offset` in `text`: up to the next CR LF (which is skipped), or
// the rest when there is none. `offset` moves past it.
std::u16string_view NextMessageLine(std::u16string_view text, std::size_t& offset);

// The line as it goes on the wire during DATA: a leading "." doubled.
std::u16string StuffedLine(std::u16string_view line);

// Appends the line's code-page bytes, with its leading "." doubled, and CR LF.
void AppendWireLine(std::string& out, std::u16string_view line);

// A text with its surrounding spaces (U+0020 only) removed.
std::u16string_view TrimSpaces(std::u16string_view text);

}  // namespace hikyaku
