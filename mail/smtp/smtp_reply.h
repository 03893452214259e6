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

// The next recipient of a ";"-separated list, from `offset` on: the address with its
// surrounding spaces removed. `offset` moves past it (and its ";"); `last` tells whether
// it was the last one (no ";" after it). Each call looks only at its own address, so
// walking a list of any length is linear.
std::u16string_view NextRecipient(std::u16string_view list, std::size_t& offset, bool& last);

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

// A text with its surrounding spaces (U+0020 only) removed.
std::u16string_view TrimSpaces(std::u16string_view text);

}  // namespace hikyaku
