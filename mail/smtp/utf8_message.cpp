// SPDX-License-Identifier: MIT
#include "mail/smtp/utf8_message.h"

#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/compose_parts.h"

namespace hikyaku::composition {

namespace {

// An ASCII text (addresses, dates, identifiers) as bytes.
std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::string Utf8HeaderLines(const SendRequest& request, const MessageStamp& stamp) {
    std::string h = utf8mail::UnstructuredField("Subject", request.SmtpSubject);
    h += utf8mail::MailboxField("From", request.SmtpFromName, request.SmtpFrom);
    // To, Date, Message-ID and MIME-Version are ASCII: the same lines as the classic form.
    const HeaderLines classic = MakeHeaderLines(request, stamp);
    const std::string rest = ascii(FoldHeader(classic.Rest));
    h.reserve(h.size() + ToLineSize(classic.To) + 2 + rest.size());
    AppendToLine(classic.To, h);
    h += "\r\n";
    h += rest;
    return h;
}

std::string Utf8TextFields(utf8mail::BodyEncoding encoding) {
    return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: " +
           std::string(utf8mail::EncodingName(encoding)) + "\r\n";
}

std::string Utf8MultipartField(std::u16string_view boundary) {
    const std::string b = ascii(boundary);
    return boundary.size() == kUsualBoundary.size()
               ? "Content-type: multipart/mixed; boundary=\"" + b + "\"\r\n"
               : "Content-type: multipart/mixed;\r\n boundary=\"" + b + "\"\r\n";
}

std::u16string Utf8Boundary(std::u16string_view message) {
    // Every line of the encoded text that could begin with the delimiter holds the
    // boundary as typed (quoted-printable and base64 make no spaces), so the text as
    // typed is what is searched.
    if (message.find(kUsualBoundary) == std::u16string_view::npos)
        return std::u16string(kUsualBoundary);
    return SuffixedBoundary([message](std::u16string_view suffix) {
        return message.find(suffix) != std::u16string_view::npos;
    });
}

std::string Utf8AttachmentPartHead(std::u16string_view boundary, std::u16string_view name) {
    return "--" + ascii(boundary) + "\r\n" + utf8mail::AttachmentHead(name) + "\r\n";
}

}  // namespace hikyaku::composition
