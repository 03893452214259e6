#include "mail/smtp/smtp_reply.h"

#include <algorithm>

#include "base/text/cp932.h"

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

std::u16string_view ReplyCode(std::u16string_view reply) {
    // Line ends at the end of the reply do not make a final line of their own.
    while (!reply.empty() && (reply.back() == u'\n' || reply.back() == u'\r')) {
        reply.remove_suffix(1);
    }
    const std::size_t lf = reply.rfind(u'\n');
    const std::u16string_view last = lf == std::u16string_view::npos ? reply : reply.substr(lf + 1);
    return last.substr(0, 3);
}

namespace {

bool isContinuation(std::string_view head) {
    return head.size() >= 4 && isDigit(head[0]) && isDigit(head[1]) && isDigit(head[2]) &&
           head[3] == '-';
}

}  // namespace

void ReplyCollector::add(std::string_view bytes) {
    if (kept_.size() < keep_) kept_.append(bytes.substr(0, keep_ - kept_.size()));
    size_ += bytes.size();
    for (const char c : bytes) {
        if (c == '\n') {
            finishedHead_ = head_;
            head_.clear();
            atLineEnd_ = true;
            continue;
        }
        atLineEnd_ = false;
        if (head_.size() < 4) head_ += c;
    }
}

void ReplyCollector::clear() {
    kept_.clear();
    size_ = 0;
    head_.clear();
    finishedHead_.clear();
    atLineEnd_ = false;
}

bool ReplyCollector::complete() const { return atLineEnd_ && !isContinuation(finishedHead_); }

std::string ReplyCollector::code() const {
    const std::string& head = atLineEnd_ || head_.empty() ? finishedHead_ : head_;
    // A short line ("25\r\n") has a short code; its CR is no part of it.
    const std::size_t end = std::min<std::size_t>(3, head.find('\r'));
    return head.substr(0, end);
}

std::u16string_view NextRecipient(std::u16string_view list, std::size_t& offset, bool& last) {
    if (offset > list.size()) offset = list.size();
    const std::size_t semicolon = list.find(u';', offset);
    last = semicolon == std::u16string_view::npos;
    const std::size_t end = last ? list.size() : semicolon;
    const std::u16string_view address = TrimSpaces(list.substr(offset, end - offset));
    offset = last ? list.size() : semicolon + 1;
    return address;
}

std::size_t BatchEnd(std::u16string_view text, std::size_t offset, std::size_t chars) {
    if (offset >= text.size()) return text.size();
    if (chars >= text.size() - offset) return text.size();
    // Start two back, so that a CR LF that ends at the mark or spans it is found.
    const std::size_t mark = offset + chars;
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
        const std::size_t next = bytes.find("\r\n.", start);
        const std::size_t end = next == std::string_view::npos ? bytes.size() : next + 2;
        out.append(bytes.data() + start, end - start);
        start = end;
    }
    if (!bytes.ends_with("\r\n")) out += "\r\n";
}

bool IsWireReady(std::string_view bytes) {
    return !bytes.empty() && bytes.front() != '.' && bytes.ends_with("\r\n") &&
           bytes.find("\r\n.") == std::string_view::npos;
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace hikyaku
