// SPDX-License-Identifier: MIT
#pragma once
// The pieces of a message that the whole composition (ComposeMessage) and the streamed
// one (MessageStream) share, so that both write the same bytes: the checks, the header
// block, the part headers, the boundary and the text of the body.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/smtp/compose_message_stamp.h"
#include "mail/smtp/send_request.h"

namespace hikyaku::composition {

inline constexpr std::u16string_view kUsualBoundary = u"HikyakuBin Attachment Boundary";

// CheckRequest's refusals of the texts, and of one attachment path.
std::u16string FieldProblem(const SendRequest& request);
std::u16string AttachmentProblem(const std::u16string& path);

std::vector<std::u16string> SplitPaths(std::u16string_view list);
std::u16string NameOf(std::u16string_view path);

// Every CR or LF that is not part of a CR LF pair becomes CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text);
// Empty once the spaces (U+0020) at both ends are removed.
bool IsBlank(std::u16string_view text);
// The ISO-2022-JP text of (normalized) message text, long lines broken; the body is this
// followed by CR LF. Text cut after a line end converts piece by piece to the same text.
std::u16string JisText(std::u16string_view normalized);

// Subject, From, To, Date, Message-ID and MIME-Version, each ended by CR LF, in three
// groups: the To line, which grows with the recipient list, is not made on its own but
// written from the request's list (checked by FieldProblem) straight into the block.
struct HeaderLines {
    std::u16string Top;       // Subject and From
    std::u16string_view To;   // the recipient list (SmtpTo), while the request lives
    std::u16string Rest;      // Date, Message-ID, MIME-Version
};
HeaderLines MakeHeaderLines(const SendRequest& request, const MessageStamp& stamp);
// The folded To line of a checked recipient list, without its CR LF: "To:" and the
// non-empty addresses separated by ", ", broken before an address that would pass 75
// characters. ToLineSize is its length; the byte form is for the UTF-8 layout (ASCII).
std::size_t ToLineSize(std::u16string_view list);
void AppendToLine(std::u16string_view list, std::u16string& out);
void AppendToLine(std::u16string_view list, std::string& out);
// The finished header block of the simple layout, with its empty line. `japaneseText`
// is asked only when the header lines hold nothing Japanese.
std::u16string SimpleHeader(HeaderLines lines, const std::function<bool()>& japaneseText);
// The finished header block of the multipart layout, with its empty line.
std::u16string MultipartHeader(HeaderLines lines, std::u16string_view boundary);

// Whether a line of the text begins with "--" and the boundary.
bool HoldsDelimiter(std::u16string_view text, std::u16string_view boundary);
// The usual boundary with a random suffix of 16 letters and digits for which
// `textHolds` says false.
std::u16string SuffixedBoundary(const std::function<bool(std::u16string_view)>& textHolds);

std::u16string TextPartHead(std::u16string_view boundary);
std::u16string AttachmentPartHead(std::u16string_view boundary, std::u16string_view name);
std::u16string ClosingDelimiter(std::u16string_view boundary);

}  // namespace hikyaku::composition
