// SPDX-License-Identifier: MIT
#include "app/reports/mail_message.h"

#include "app/reports/mail_decode.h"

namespace tansaku::reports {
namespace {

// Walks a mail's tree of parts depth first until the caller's predicate accepts a decoded text.
// Each message is split into headers and body, and the media type then decides: a multipart body
// is cut up and each part searched in the same way, a forwarded mail starts again as a message of
// its own, and plain text is decoded and offered. One search state travels through the recursion
// with the predicate and the latest reason for failure, which is reported only when nothing was
// found. Most steps work on views into the mail's bytes, so those bytes must stay in place during
// the search.
constexpr int DeepestNesting = 5;

// The result is a view into the argument and lives no longer than it.
std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end + 1 - begin);
}

// One line of `text` from `at`, without its line end; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    // A last line without a line end is returned too, with `at` set to the size; the callers'
    // loops end on that.
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// "text/plain; charset=..." → "text/plain".
std::string mediaType(const std::optional<std::string>& value) {
    // A part without a Content-Type is plain text, as the mail standard has it.
    if (!value) return "text/plain";
    return AsciiLower(trimmed(std::string_view(*value).substr(0, value->find(';'))));
}

// The parts of a multipart body between its boundary lines.
std::vector<std::string_view> multipartParts(std::string_view body, std::string_view boundary) {
    std::vector<std::string_view> parts;
    const std::string dash = "--" + std::string(boundary);
    std::size_t at = 0;
    std::size_t partStart = std::string_view::npos;
    while (at < body.size()) {
        const std::size_t lineStart = at;
        const std::string_view line = nextLine(body, at);
        if (!line.starts_with(dash)) continue;
        // Blanks after the boundary are allowed, but other text is not: with the boundary "b", a
        // line "--b2" leaves "2" and remains content. This keeps apart nested boundaries that
        // begin alike.
        const std::string_view rest = trimmed(line.substr(dash.size()));
        const bool last = rest == "--";
        if (!rest.empty() && !last) continue;
        if (partStart != std::string_view::npos) {
            // The line end before the boundary line belongs to the boundary.
            std::size_t end = lineStart;
            // The comparisons with `partStart` protect an empty part, where two boundary lines
            // follow each other and there is no line end to take off.
            if (end > partStart && body[end - 1] == '\n') --end;
            if (end > partStart && body[end - 1] == '\r') --end;
            parts.push_back(body.substr(partStart, end - partStart));
        }
        // Text after the closing line is never looked at, just as text before the first boundary
        // is in no part.
        if (last) return parts;
        partStart = at;
    }
    // A body cut off before its closing line still gives the part that was open.
    if (partStart != std::string_view::npos && partStart < body.size())
        parts.push_back(body.substr(partStart));
    return parts;
}

// Holds the predicate by reference, so it must not outlive the ReadMail call that made it. A later
// failure overwrites `reason`.
struct Search {
    const std::function<bool(const std::u16string&)>& accept;
    std::u16string reason;
};

std::optional<MailText> searchMessage(std::string_view message, Search& search, int depth);

// One entity (the mail itself or a part): its own headers say what it is.
std::optional<MailText> searchEntity(const MailHeaders& headers, std::string_view body,
                                     const MailHeaders& message, Search& search, int depth) {
    const std::optional<std::string> contentType = headers.Value("content-type");
    const std::string type = mediaType(contentType);
    const std::string encoding =
        std::string(trimmed(headers.Value("content-transfer-encoding").value_or("")));
    if (type.starts_with("multipart/")) {
        // The mail itself is depth 0, and both multiparts and forwarded mails add one. At depth 5
        // neither is opened any more, which bounds the recursion; no reason is recorded for it.
        if (depth >= DeepestNesting) return std::nullopt;
        const std::optional<std::string> boundary =
            contentType ? HeaderParameter(*contentType, "boundary") : std::nullopt;
        // With an empty boundary, a bare "--" line in the text would count as a separator.
        if (!boundary || boundary->empty()) {
            search.reason = u"multipart の区切りがありません";
            return std::nullopt;
        }
        for (const std::string_view part : multipartParts(body, *boundary)) {
            std::string_view partBody;
            const MailHeaders partHeaders = MailHeaders::Parse(part, partBody);
            // `message` is handed down unchanged, so a text found in a nested part comes with the
            // headers of its mail, not those of the part.
            if (auto found = searchEntity(partHeaders, partBody, message, search, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    if (type == "message/rfc822") {
        if (depth >= DeepestNesting) return std::nullopt;
        // `inner` has to live until the search below returns, because the views there point into
        // it. The result holds its own copies.
        const std::string inner = DecodeTransfer(body, encoding);
        return searchMessage(inner, search, depth + 1);
    }
    if (type != "text/plain") return std::nullopt;
    const std::string charset =
        contentType ? HeaderParameter(*contentType, "charset").value_or("us-ascii") : "us-ascii";
    std::optional<std::u16string> text = DecodeCharset(DecodeTransfer(body, encoding), charset);
    if (!text) {
        search.reason =
            u"知らない文字コードです: " + std::u16string(charset.begin(), charset.end());
        return std::nullopt;
    }
    // A refused text sets no reason, and the search goes on with the next part.
    if (!search.accept(*text)) return std::nullopt;
    return MailText{std::move(*text), message};
}

std::optional<MailText> searchMessage(std::string_view message, Search& search, int depth) {
    std::string_view body;
    const MailHeaders headers = MailHeaders::Parse(message, body);
    // The same headers serve twice: they describe the entity, and they are what a text found in it
    // will carry.
    return searchEntity(headers, body, headers, search, depth);
}

}  // namespace

MailHeaders MailHeaders::Parse(std::string_view mail, std::string_view& body) {
    MailHeaders headers;
    std::size_t at = 0;
    // Cleared first, so that a mail without an empty line gives an empty body and not the caller's
    // old value.
    body = {};
    while (at < mail.size()) {
        const std::string_view line = nextLine(mail, at);
        if (line.empty()) {
            body = mail.substr(at);
            return headers;
        }
        if ((line.front() == ' ' || line.front() == '\t')) {
            // The leading blank of a folded line is kept as the separator: "a;" followed by " b"
            // becomes "a; b". A folded line before any header is dropped.
            if (!headers.fields_.empty()) headers.fields_.back().second += line;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;  // not a header line
        // Names are stored in lower case, which lets Value compare them directly.
        headers.fields_.emplace_back(AsciiLower(trimmed(line.substr(0, colon))),
                                     std::string(trimmed(line.substr(colon + 1))));
    }
    return headers;
}

std::optional<std::string> MailHeaders::Value(std::string_view name) const {
    const std::string lower = AsciiLower(name);
    for (const auto& [field, value] : fields_) {
        // Trimmed again because folded lines are appended as they are and may end in blanks.
        if (field == lower) return std::string(trimmed(value));
    }
    return std::nullopt;
}

std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name) {
    const std::string lower = AsciiLower(name);
    // Starting at the first ";" skips the media type itself; a value without one has no
    // parameters.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string key = AsciiLower(trimmed(value.substr(at, equals - at)));
        std::size_t valueStart = equals + 1;
        while (valueStart < value.size() && (value[valueStart] == ' ' || value[valueStart] == '\t'))
            ++valueStart;
        std::string parameter;
        std::size_t end;
        if (valueStart < value.size() && value[valueStart] == '"') {
            end = valueStart + 1;
            while (end < value.size() && value[end] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (value[end] == '\\' && end + 1 < value.size()) ++end;
                parameter.push_back(value[end]);
                ++end;
            }
            // The next ";" is sought only from the closing quote on, so one inside the quotes is
            // part of the value, as in boundary="a;b".
            end = value.find(';', end);
        } else {
            end = value.find(';', valueStart);
            parameter = std::string(trimmed(
                value.substr(valueStart, end == std::string_view::npos ? end : end - valueStart)));
        }
        // The first parameter of that name wins, whether or not it is empty.
        if (key == lower) return parameter;
        at = end;
    }
    return std::nullopt;
}

MailTextResult ReadMail(std::string_view mail,
                        const std::function<bool(const std::u16string&)>& accept) {
    Search search{accept, {}};
    MailTextResult result;
    result.found = searchMessage(mail, search, 0);
    // The general reason is used when no part gave a more specific one, for example when all texts
    // were refused.
    if (!result.found)
        result.reason = search.reason.empty() ? u"Tansaku のレポートではありません" : search.reason;
    return result;
}

}  // namespace tansaku::reports
