// SPDX-License-Identifier: MIT
#pragma once
// The message of one send job, produced while it is sent: the same bytes as
// cp932::encode(ComposeMessage(...).MailText), but only a piece at a time is held. The
// header block (and the text part's head) is composed when the stream opens; the body
// is converted a few lines at a time, and each attachment is read and encoded in pieces
// of whole base64 lines, so memory does not grow with the body or the attachments.
//
// - Open makes every check that ComposeMessage makes, and opens every attachment and
//   keeps it open until its data has been given (or Close): a file that cannot be read
//   refuses the request before anything is sent, and one removed afterwards is still sent
//   as it was. A file whose length is not its size (the files of /proc and /sys) is
//   refused there too, and so is a request with more attachments than the process may
//   keep open at once.
// - An attachment that changes after it was opened (its length, or its modification
//   time, when its last byte has been read) or that can no longer be read stops the
//   stream: Next returns false with ErrorText. The message is then incomplete and must
//   not be ended (the conversation closes the connection instead of sending the
//   end-of-data line, so the server discards it).
// - A body line is converted whole, so the memory of a body grows with its longest
//   line, not with its length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/encoding/file_pieces.h"
#include "mail/encoding/utf8_mail.h"
#include "mail/smtp/compose_message_stamp.h"
#include "mail/smtp/send_request.h"

namespace hikyaku {

class MessageStream {
  public:
    MessageStream() = default;
    ~MessageStream();
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    std::u16string MailFrom;  // the envelope sender (MAIL FROM)
    std::u16string MailTo;    // ";"-separated recipients (RCPT TO)

    // Composes the head and opens the attachments, dated and identified by
    // CurrentMessageStamp. False, with a Japanese text in `errorText` (the one
    // ComposeMessage gives), for a request that cannot be sent. `request` must outlive
    // the stream: its message text is read while it is sent.
    bool Open(const SendRequest& request, std::u16string& errorText);
    // The same with a given Date and Message-ID.
    bool Open(const SendRequest& request, const MessageStamp& stamp, std::u16string& errorText);
    // A temporary request would be gone before its message text is read.
    bool Open(SendRequest&&, std::u16string&) = delete;
    bool Open(SendRequest&&, const MessageStamp&, std::u16string&) = delete;

    // Appends the next whole lines of the message to `out`, as code-page bytes with every
    // line ended by CR LF and no dot-stuffing, until `out` holds about `bytes` or the
    // message ends. False, with ErrorText, when an attachment changed or could not be
    // read; nothing more comes after that.
    bool Next(std::string& out, std::size_t bytes);
    bool AtEnd() const { return stage_ == Stage::Done; }

    // The UTF-8 form (Charset "utf-8") chooses its body's transfer encoding when it
    // knows whether the server takes 8-bit text (RFC 6152): asked once, after EHLO and
    // before the first Next. True when the body then goes as 8bit, so that MAIL FROM
    // says BODY=8BITMIME; always false for the classic form, which is 7-bit.
    bool OfferEightBit(bool offered);
    const std::u16string& ErrorText() const { return errorText_; }

    // Closes the attachments and drops what is left; the stream is then at its end.
    void Close();

    // Bytes of an attachment read at once: 1,152 lines of 57 bytes, so that every piece
    // is whole base64 lines.
    static constexpr std::size_t PieceBytes = 57 * 1152;
    // Characters of the message text converted at once (whole lines; more when a line
    // is longer).
    static constexpr std::size_t BodyChars = 64 * 1024;

  private:
    enum class Stage { Head, Body, PartHead, PartData, Done };

    struct Attachment {
        std::u16string path;
        std::u16string name;
        OpenedFile file;
    };

    bool openAttachment(Attachment& a);
    bool pieceOfBody(std::string& out);
    void pieceOfUtf8Body(std::string& out);
    bool pieceOfAttachment(std::string& out);
    bool stop(std::u16string text);
    void closeFiles();

    Stage stage_ = Stage::Done;
    std::string head_;            // header block and the text part's head, as bytes
    std::u16string_view body_;    // the request's message text; empty when blank
    std::size_t bodyOffset_ = 0;  // how much of body_ has been converted
    std::string jis_;             // one piece of the body in ISO-2022-JP, before line breaking
    std::u16string boundary_;
    std::vector<Attachment> attachments_;
    std::size_t current_ = 0;  // the attachment being sent
    std::uint64_t read_ = 0;   // bytes of it read so far
    std::vector<std::uint8_t> piece_;
    std::u16string errorText_;

    // The UTF-8 form: the head waits for the transfer encoding, which the body's
    // measure and the server decide.
    bool utf8_ = false;
    bool headReady_ = true;
    std::string utf8Lines_;  // the header block's fields above the content type
    utf8mail::BodyMeasure measure_;
    utf8mail::BodyEncoding encoding_ = utf8mail::BodyEncoding::QuotedPrintable;
    std::string carry_;  // base64: the bytes short of a whole line, for the next piece
};

// Where a piece of message text that starts at `offset` may end so that it converts on
// its own: just past the first line break (LF, or a CR not followed by LF) at or after
// offset + `chars`, or the end of the text.
std::size_t TextPieceEnd(std::u16string_view text, std::size_t offset, std::size_t chars);

}  // namespace hikyaku
