// SPDX-License-Identifier: MIT
#pragma once
// The pieces of the UTF-8 form of a message (the Charset option "utf-8"): the header
// block, the text part's head and the attachments' heads, as bytes. The layout is the
// one of the classic form (the same fields in the same order, the same boundary and
// parts); the texts are UTF-8, written so that a reader gets back exactly what was typed.

#include <string>
#include <string_view>

#include "mail/encoding/utf8_mail.h"
#include "mail/smtp/compose_message_stamp.h"
#include "mail/smtp/send_request.h"

namespace hikyaku::composition {

// Subject, From, To, Date, Message-ID and MIME-Version, each ended by CR LF.
std::string Utf8HeaderLines(const SendRequest& request, const MessageStamp& stamp);
// The content type and transfer encoding of the text, each ended by CR LF.
std::string Utf8TextFields(utf8mail::BodyEncoding encoding);
// The multipart content type line, as the classic form writes it.
std::string Utf8MultipartField(std::u16string_view boundary);
// The boundary for this message text: the usual one unless the text holds it.
std::u16string Utf8Boundary(std::u16string_view message);
// The delimiter and head of one attachment part, up to its empty line.
std::string Utf8AttachmentPartHead(std::u16string_view boundary, std::u16string_view name);

}  // namespace hikyaku::composition
