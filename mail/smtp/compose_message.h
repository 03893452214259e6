#pragma once
// Builds the complete Internet message of one send job from its request: the header
// block (subject, sender, recipients, content type), an empty line, and either one
// ISO-2022-JP text or a multipart/mixed body with base64 attachments. Also checks a
// request before anything goes out.

#include <string>
#include <vector>

#include "mail/job/send_request.h"

namespace hikyaku {

struct ComposedMessage {
    std::u16string MailSubject;
    std::u16string MailFrom;      // envelope sender (MAIL FROM)
    std::u16string MailFromName;
    std::u16string MailTo;        // ";"-separated recipients (RCPT TO)
    std::u16string MailHeader;    // finished header block, ending with the empty line
    std::u16string MailText;      // the whole message; every line ends in CR LF, no bare CR or LF
    std::vector<std::u16string> AttachPaths;
    std::vector<std::u16string> AttachNames;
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
