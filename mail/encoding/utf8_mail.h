// SPDX-License-Identifier: MIT
#pragma once
// The UTF-8 form of a message's texts, for readers that decode it exactly: header words
// (RFC 2047) that give back the text as it was typed, attachment names (RFC 2231), and
// the body's transfer encodings (8bit, quoted-printable, base64). Pure routines on bytes:
// every character of the input is kept (no "?", no widening).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hikyaku::utf8mail {

// A whole header field, "Name: value" and CR LF, folded at spaces so that a line stays
// within 78 characters where the pieces allow. Words of the text that are printable
// ASCII stay as they are; a word with anything else (or one that looks like an encoded
// word, or is too long to fold) is written as "=?UTF-8?B?...?=" words of at most 75
// characters that never split a character. Spaces between two such words go inside the
// words (a reader drops the space between encoded words), and so do spaces at the start
// and the end of the text, so that the decoded value is the text exactly.
std::string UnstructuredField(std::string_view name, std::u16string_view text);

// "From: " and the mailbox: a display name of printable ASCII as a quoted string (with
// `"` and `\` escaped), any other as encoded words (never inside quotes); no name gives
// the bare "<address>". The address is ASCII (the request's checks make sure of it).
std::string MailboxField(std::string_view name, std::u16string_view displayName,
                         std::u16string_view address);

// The head lines of one attachment part after its delimiter, each ended by CR LF:
// Content-Type with a name= for older readers (encoded words inside the quotes where
// the name is not printable ASCII), Content-Disposition: attachment with the name as
// RFC 2231 filename*=UTF-8''... (split into numbered continuations when long, never
// inside a character), and Content-Transfer-Encoding: base64.
std::string AttachmentHead(std::u16string_view fileName);

enum class BodyEncoding { EightBit, QuotedPrintable, Base64 };

// What the choice of a body's transfer encoding needs to know, gathered a piece at a time
// (pieces are whole CR LF-ended lines, as UTF-8).
class BodyMeasure {
  public:
    void Add(std::string_view lines);
    // 8bit when the server takes it and every line fits in 998 octets and holds no NUL
    // or bare CR; otherwise whichever of quoted-printable and base64 is shorter.
    BodyEncoding Choose(bool eightBitOffered) const;

  private:
    std::uint64_t bytes_ = 0;
    std::uint64_t quotedPrintable_ = 0;
    bool fitsEightBit_ = true;
};

// "text/plain; charset=UTF-8" and the transfer encoding's name ("8bit", ...).
std::string_view EncodingName(BodyEncoding encoding);

// Quoted-printable (RFC 2045) of whole CR LF-ended lines of UTF-8, appended to `out`:
// lines of at most 76 characters with soft breaks that never split a character's bytes,
// a space or tab at a line's end encoded.
void AppendQuotedPrintable(std::string_view lines, std::string& out);

// Length of AppendQuotedPrintable's output for these lines.
std::uint64_t QuotedPrintableLength(std::string_view lines);

}  // namespace hikyaku::utf8mail
