// SPDX-License-Identifier: MIT
#include "mail/smtp/wire_lines.h"

namespace hikyaku {

// Cuts message text into batches that end on line ends, and turns encoded lines into the form DATA
// needs, with leading dots doubled and a closing CR LF. The functions share no state and work only
// on their arguments. AppendWireLines and IsWireReady rest on the same two tests, a dot at the
// very start or right after a CR LF, so a change to one needs the same change in the other.
std::size_t BatchEnd(std::u16string_view text, std::size_t offset, std::size_t chars) {
    if (offset >= text.size()) return text.size();
    // Compared by subtraction, so a huge chars cannot overflow offset + chars.
    if (chars >= text.size() - offset) return text.size();
    // Start two back, so that a CR LF that ends at the mark or spans it is found.
    const std::size_t mark = offset + chars;
    // With offset 0 and chars 10, a CR LF at 8 and 9 is found from 8 and the batch ends at 10; for
    // chars below 2 the search stays inside the batch.
    const std::size_t from = mark - offset >= 2 ? mark - 2 : offset;
    const std::size_t end = text.find(u"\r\n", from);
    return end == std::u16string_view::npos ? text.size() : end + 2;
}

std::u16string LastStuffedLine(std::u16string_view lines) {
    if (lines.ends_with(u"\r\n")) lines.remove_suffix(2);
    const std::size_t previous = lines.rfind(u"\r\n");
    const std::u16string_view line =
        previous == std::u16string_view::npos ? lines : lines.substr(previous + 2);
    std::u16string out;
    if (!line.empty() && line.front() == u'.') out += u'.';
    out += line;
    return out;
}

std::string_view LastLine(std::string_view bytes) {
    if (bytes.ends_with("\r\n")) bytes.remove_suffix(2);
    const std::size_t previous = bytes.rfind("\r\n");
    return previous == std::string_view::npos ? bytes : bytes.substr(previous + 2);
}

void AppendWireLines(std::string& out, std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        if (bytes[start] == '.') out += '.';
        // The piece stops after the CR LF and before the dot, so the next round starts on that dot
        // and doubles it: "a\r\n.b" goes out as "a\r\n..b\r\n".
        const std::size_t next = bytes.find("\r\n.", start);
        const std::size_t end = next == std::string_view::npos ? bytes.size() : next + 2;
        out.append(bytes.data() + start, end - start);
        start = end;
    }
    // Empty input also gets here and becomes one bare CR LF.
    if (!bytes.ends_with("\r\n")) out += "\r\n";
}

bool IsWireReady(std::string_view bytes) {
    return !bytes.empty() && bytes.front() != '.' && bytes.ends_with("\r\n") &&
           bytes.find("\r\n.") == std::string_view::npos;
}

}  // namespace hikyaku
