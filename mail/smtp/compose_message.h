// SPDX-License-Identifier: MIT
#pragma once
// Builds the complete Internet message of one send job from its request: the header
// block (subject, sender, recipients, date, message identifier, MIME version, content
// type), an empty line, and either one ISO-2022-JP text or a multipart/mixed body with
// base64 attachments. Also checks a request before anything goes out.
//
// - A CR or LF of the message text that is not part of a CR LF pair becomes CR LF first.
// - The message is blank (no text part, no body) when it holds nothing but spaces
//   (U+0020); an ideographic space (U+3000) is text and is sent.
// - No line of the message passes 998 octets (RFC 5322): a body line longer than that is
//   broken at a character boundary before the limit (a kanji run closed with ESC ( B
//   and reopened after the break), and a run of more than 990 characters without a
//   space in the subject or display name is written as encoded words that fold like
//   the others. Shorter lines are sent as they are.
// - The To header lists the recipients separated by ", " (empty entries left out);
//   RCPT TO still goes by the ";"-separated list.
// - In quoted strings (the display name, an attachment's name) a `"` or `\` (or the
//   "¥" that the code page writes as `\`) is escaped with a backslash.
// - The boundary is "HikyakuBin Attachment Boundary" unless a line of the text begins
//   with "--" and it; then it gets a random suffix of 16 letters and digits that the
//   text does not hold, and goes on a line of its own after "multipart/mixed;".
// - SmtpFile is a ","-separated list of paths, used exactly as they stand (spaces
//   included). An attachment's name is the text after the last "/" of its path. Its
//   base64 text is written in lines of 76 characters ended by CR LF. Any number of
//   attachments is accepted. A file whose bytes read differ in number from its size at
//   open (it changed while it was read) refuses the request.
// - The message never holds a NUL.
//
// The send job does not hold the whole message: it sends a MessageStream, which gives the
// same bytes a piece at a time (message_stream.h).

#include <string>
#include <vector>

#include "mail/smtp/compose_message_stamp.h"
#include "mail/smtp/send_request.h"

namespace hikyaku {

struct ComposedMessage {
    std::u16string MailSubject;
    std::u16string MailFrom;  // envelope sender (MAIL FROM)
    std::u16string MailFromName;
    std::u16string MailTo;      // ";"-separated recipients (RCPT TO)
    std::u16string MailHeader;  // finished header block, ending with the empty line
    std::u16string MailText;    // the whole message; every line ends in CR LF, no bare CR or LF
    std::vector<std::u16string> AttachPaths;  // the paths of SmtpFile, in order
    std::vector<std::u16string> AttachNames;  // the file name of each path
};

// Empty when the request may be sent; otherwise a Japanese text naming the field or
// the attachment path that stops it: a CR, LF or NUL in a sender, recipient or subject
// text; another control character (TAB aside) or DEL in the display name or subject;
// an address (the sender, or a recipient once its surrounding spaces are removed) that
// holds "<", ">", a space, a control character or a character outside ASCII, or is
// longer than 254 characters; an attachment that is missing, unreadable or an empty path.
std::u16string CheckRequest(const SendRequest& request);

// Composes the message, dated and identified by CurrentMessageStamp. Returns false, with
// a Japanese text in `errorText`, for a request CheckRequest refuses or when an
// attachment cannot be read or changes while it is read.
bool ComposeMessage(const SendRequest& request, ComposedMessage& message,
                    std::u16string& errorText);

// The same with a given Date and Message-ID.
bool ComposeMessage(const SendRequest& request, const MessageStamp& stamp, ComposedMessage& message,
                    std::u16string& errorText);

}  // namespace hikyaku
