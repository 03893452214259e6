#pragma once
// Builds the complete Internet message of one send job from its request: the header
// block (subject, sender, recipients, content type), an empty line, and either one
// ISO-2022-JP text or a multipart/mixed body with base64 attachments. Also checks a
// request before anything goes out.
//
// - A CR or LF of the message text that is not part of a CR LF pair becomes CR LF first.
// - The message is blank (no text part, no body) when it holds nothing but spaces
//   (U+0020); an ideographic space (U+3000) is text and is sent.
// - SmtpFile is a ","-separated list of paths, used exactly as they stand (spaces
//   included). An attachment's name is the text after the last "/" of its path. Its
//   base64 text is written in lines of 76 characters ended by CR LF. Any number of
//   attachments is accepted.
// - The message never holds a NUL.

#include <string>
#include <vector>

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
// the attachment path that stops it (a CR, LF or NUL in a sender, recipient or subject
// text; an attachment that is missing, unreadable or an empty path).
std::u16string CheckRequest(const SendRequest& request);

// Composes the message. Returns false, with a Japanese text naming the path in
// `errorText`, when an attachment cannot be read.
bool ComposeMessage(const SendRequest& request, ComposedMessage& message,
                    std::u16string& errorText);

}  // namespace hikyaku
