// SPDX-License-Identifier: MIT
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

}  // namespace hikyaku
