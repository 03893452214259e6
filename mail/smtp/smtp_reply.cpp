#include "mail/smtp/smtp_reply.h"

#include "mail/encoding/cp932.h"

namespace hikyaku {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReplyComplete(std::string_view bytes) {
    if (bytes.empty() || bytes.back() != '\n') return false;
    // The last line: from after the previous LF to the final LF.
    std::string_view body = bytes.substr(0, bytes.size() - 1);
    const std::size_t start = body.rfind('\n');
    const std::string_view line = start == std::string_view::npos ? body : body.substr(start + 1);
    const bool continuation = line.size() >= 4 && isDigit(line[0]) && isDigit(line[1]) &&
                              isDigit(line[2]) && line[3] == '-';
    return !continuation;
}

std::u16string_view ReplyCode(std::u16string_view reply) { return reply.substr(0, 3); }

std::u16string_view NextMessageLine(std::u16string_view text, std::size_t& offset) {
    if (offset >= text.size()) {
        offset = text.size();
        return {};
    }
    const std::size_t end = text.find(u"\r\n", offset);
    std::u16string_view line;
    if (end == std::u16string_view::npos) {
        line = text.substr(offset);
        offset = text.size();
    } else {
        line = text.substr(offset, end - offset);
        offset = end + 2;
    }
    return line;
}

std::u16string StuffedLine(std::u16string_view line) {
    std::u16string out;
    if (!line.empty() && line.front() == u'.') out += u'.';
    out += line;
    return out;
}

void AppendWireLine(std::string& out, std::u16string_view line) {
    if (!line.empty() && line.front() == u'.') out += '.';
    out += cp932::encode(line);
    out += "\r\n";
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace hikyaku
