// SPDX-License-Identifier: MIT
#pragma once
// Pure pieces of the SMTP conversation: when a server reply is whole, and its code. How the
// message text goes on the wire is wire_lines.h.

#include <cstddef>
#include <string>
#include <string_view>

namespace hikyaku {

// A reply is whole when the bytes end with a line end and the last line is not a
// continuation line (three digits and "-"). So "250-a\r\n250 b\r\n" is whole and
// "220-hello\r\n" is not; a line that is no reply line at all ("hello\r\n") ends the
// reply too, so that it is judged (and refused) at once. A bare LF is taken as a line end.
bool ReplyComplete(std::string_view bytes);

// A reply's code: the first three characters of its final line (fewer when that line is
// shorter). "250-ok\r\n550 rejected\r\n" is refused with 550.
std::u16string_view ReplyCode(std::u16string_view reply);

// Collects one reply from the pieces the socket hands over, however long it grows: the
// first `keep` bytes are kept for the status line, the rest is read and dropped, and the
// reply is whole (and judged once) when its final line has come. A line that is no
// reply line at all ends the reply, as ReplyComplete says.
class ReplyCollector {
  public:
    explicit ReplyCollector(std::size_t keep = 64 * 1024) : keep_(keep) {}

    void add(std::string_view bytes);
    void clear();

    bool empty() const { return size_ == 0; }
    bool complete() const;
    // The kept bytes of the reply.
    const std::string& text() const { return kept_; }
    // The first three bytes of the final (or current) line.
    std::string code() const;

  private:
    std::size_t keep_;
    std::string kept_;
    std::size_t size_ = 0;
    std::string head_;          // the first four bytes of the line being received
    std::string finishedHead_;  // the first four bytes of the last line that ended
    bool atLineEnd_ = false;    // the last byte received was LF
};

}  // namespace hikyaku
