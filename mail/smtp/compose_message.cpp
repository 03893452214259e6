// SPDX-License-Identifier: MIT
#include "mail/smtp/compose_message.h"

#include <exception>
#include <functional>
#include <random>

#include "base/text/file_names.h"
#include "base/text/large_buffer.h"
#include "mail/encoding/file_pieces.h"
#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/compose_parts.h"
#include "mail/smtp/recipient_list.h"

namespace hikyaku {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kBoundary = composition::kUsualBoundary;
constexpr std::size_t kBase64LineLength = 76;  // RFC 2045
constexpr std::size_t kLongestAddress = 254;   // RFC 5321: a path of 256 with its "<" ">"
// A header run longer than this would not fit a line of 998 octets beside its field
// name ("Subject:") or quotes, so it is written as encoded words.
constexpr std::size_t kLongestHeaderRun = 990;

bool hasLineBreakOrNul(std::u16string_view s) {
    return s.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

// C0 controls (TAB aside) and DEL: in a header they would reach readers raw.
bool hasControl(std::u16string_view s) {
    for (char16_t c : s)
        if ((c < 0x20 && c != u'\t') || c == 0x7F) return true;
    return false;
}

// An address goes between "<" and ">" of MAIL FROM or RCPT TO: nothing in it may close
// the brackets, start a parameter or leave ASCII.
std::u16string addressProblem(std::u16string_view address, std::u16string_view field) {
    if (address.size() > kLongestAddress)
        return std::u16string(field) + u"が長すぎます（254文字まで）。";
    for (char16_t c : address)
        if (c == u'<' || c == u'>' || c <= u' ' || c >= 0x7F)
            return std::u16string(field) +
                   u"に使えない文字（<、>、空白、制御文字、ASCII以外の文字）が含まれています。";
    return {};
}

// The To line, folded, without its CR LF: "To:" and the non-empty recipients separated by
// ", " (RFC 5322), a line broken before an address that would take it past 75 characters
// (the same lines FoldHeader makes of the unfolded line: the addresses hold no spaces).
// `put` gets the line's text a piece at a time, so that the line is written straight from
// the list into the block, or only measured.
template <typename Put>
void walkToLine(std::u16string_view list, Put put) {
    constexpr std::size_t kFoldAt = 75;
    put(u"To:");
    std::size_t lineLength = 3;
    bool first = true;
    std::size_t offset = 0;
    bool last = false;
    auto next = [&] {
        while (!last) {
            const std::u16string_view address = NextRecipient(list, offset, last);
            if (!address.empty()) return address;
        }
        return std::u16string_view();
    };
    for (std::u16string_view address = next(); !address.empty();) {
        const std::u16string_view following = next();
        const std::size_t piece = address.size() + (following.empty() ? 0 : 1);
        if (first) {
            lineLength += piece;
            first = false;
        } else if (lineLength + piece + 1 > kFoldAt) {
            put(u"\r\n ");
            lineLength = piece;
        } else {
            put(u" ");
            lineLength += piece + 1;
        }
        put(address);
        if (!following.empty()) put(u",");
        address = following;
    }
}

}  // namespace

namespace composition {

std::size_t ToLineSize(std::u16string_view list) {
    std::size_t size = 0;
    walkToLine(list, [&size](std::u16string_view piece) { size += piece.size(); });
    return size;
}

void AppendToLine(std::u16string_view list, std::u16string& out) {
    walkToLine(list, [&out](std::u16string_view piece) { out += piece; });
}

void AppendToLine(std::u16string_view list, std::string& out) {
    walkToLine(list, [&out](std::u16string_view piece) {
        for (char16_t c : piece) out.push_back(static_cast<char>(c));
    });
}

std::u16string FieldProblem(const SendRequest& r) {
    const struct {
        const std::u16string& text;
        std::u16string_view field;
    } fields[] = {
        {r.SmtpFrom, u"差出人のアドレス"},
        {r.SmtpFromName, u"差出人の名前"},
        {r.SmtpTo, u"宛先"},
        {r.SmtpSubject, u"件名"},
    };
    for (const auto& f : fields)
        if (hasLineBreakOrNul(f.text))
            return std::u16string(f.field) + u"に改行文字またはNUL文字が含まれています。";
    for (const auto& f : {fields[1], fields[3]})
        if (hasControl(f.text)) return std::u16string(f.field) + u"に制御文字が含まれています。";
    if (auto problem = addressProblem(r.SmtpFrom, u"差出人のアドレス"); !problem.empty())
        return problem;
    // Every address as RCPT TO will send it.
    std::size_t offset = 0;
    for (bool last = false; !last;)
        if (auto problem = addressProblem(NextRecipient(r.SmtpTo, offset, last), u"宛先のアドレス");
            !problem.empty())
            return problem;
    return {};
}

// Empty when the attachment can be read; otherwise the Japanese text that says why.
std::u16string AttachmentProblem(const std::u16string& path) {
    if (path.empty()) return u"添付ファイルのパスが空です（「,」の前後を確認してください）。";
    if (hasLineBreakOrNul(path))
        return u"添付ファイルのパスに改行文字またはNUL文字が含まれています。";
    switch (lookAtPath(path)) {
        case PathKind::Regular:
            return {};
        case PathKind::Missing:
            return u"添付ファイルが見つかりません: " + path;
        case PathKind::Folder:
            return u"添付ファイルのパスはフォルダです: " + path;
        case PathKind::Other:
            return u"添付ファイルが通常のファイルではありません: " + path;
        case PathKind::Unreadable:
            break;
    }
    return u"添付ファイルを読み込めません: " + path;
}

std::vector<std::u16string> SplitPaths(std::u16string_view list) {
    std::vector<std::u16string> paths;
    std::size_t start = 0, comma;
    while ((comma = list.find(u',', start)) != std::u16string_view::npos) {
        paths.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    paths.emplace_back(list.substr(start));
    return paths;
}

// The file name is the text after the last "/" (the whole path without one).
std::u16string NameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(pathSeparators());
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Every CR or LF that is not part of a CR LF pair becomes CR LF.
std::u16string NormalizeLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r') {
            out += kCrLf;
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += kCrLf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Blank: empty once the spaces (U+0020) at both ends are removed.
bool IsBlank(std::u16string_view text) {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

std::u16string JisText(std::u16string_view normalized) {
    // Lines longer than SMTP allows are broken; shorter ones go as they are.
    return BreakLongLines(ConvertToJis(ToFullWidthKana(normalized)));
}

HeaderLines MakeHeaderLines(const SendRequest& request, const MessageStamp& stamp) {
    HeaderLines h;
    h.Top = u"Subject:" + EncodeLongRuns(request.SmtpSubject, kLongestHeaderRun, false) + u"\r\n";
    h.Top += u"From:\"" +
             EncodeLongRuns(EscapeQuoted(request.SmtpFromName), kLongestHeaderRun, true) + u"\" <" +
             request.SmtpFrom + u">\r\n";
    h.To = request.SmtpTo;
    h.Rest = u"Date: " + stamp.Date + u"\r\n";
    h.Rest += u"Message-ID: " + stamp.MessageId + u"\r\n";
    h.Rest += u"MIME-Version: 1.0\r\n";
    return h;
}

namespace {

// Encoded words and folding, a group of whole lines at a time: neither crosses a line
// end, so the groups give what the whole block would. The To line, as long as the
// recipient list, is written folded straight from the list into the block, which is
// grown once to its whole size.
std::u16string finishHeader(const HeaderLines& h) {
    std::u16string block = FoldHeader(EncodeHeader(h.Top));
    const std::u16string rest = FoldHeader(EncodeHeader(h.Rest));
    block.reserve(block.size() + ToLineSize(h.To) + kCrLf.size() + rest.size() + kCrLf.size());
    AppendToLine(h.To, block);
    block += kCrLf;
    block += rest;
    block += kCrLf;
    return block;
}

}  // namespace

std::u16string SimpleHeader(HeaderLines lines, const std::function<bool()>& japaneseText) {
    // The To line holds checked ASCII addresses only: it never makes the header Japanese.
    const bool japanese = CheckJapanese(lines.Top) | CheckJapanese(lines.Rest) || japaneseText();
    lines.Rest += japanese ? u"Content-Type: text/plain; charset=iso-2022-jp\r\n"
                           : u"Content-Type: text/plain; charset=us-ascii\r\n";
    return finishHeader(lines);
}

std::u16string MultipartHeader(HeaderLines lines, std::u16string_view boundary) {
    const std::u16string b(boundary);
    // The usual line is 72 characters; a longer boundary goes on a line of its own
    // rather than being folded inside its quotes.
    lines.Rest += boundary.size() == kBoundary.size()
                      ? u"Content-type: multipart/mixed; boundary=\"" + b + u"\"\r\n"
                      : u"Content-type: multipart/mixed;\r\n boundary=\"" + b + u"\"\r\n";
    CheckJapanese(lines.Top);
    CheckJapanese(lines.Rest);
    return finishHeader(lines);
}

// Whether a line of the text begins with "--" and the boundary (a reader would take it
// for a delimiter whatever follows).
bool HoldsDelimiter(std::u16string_view text, std::u16string_view boundary) {
    const std::u16string delimiter = u"--" + std::u16string(boundary);
    for (std::size_t at = text.find(delimiter); at != std::u16string_view::npos;
         at = text.find(delimiter, at + 1))
        if (at == 0 || text[at - 1] == u'\n') return true;
    return false;
}

std::u16string SuffixedBoundary(const std::function<bool(std::u16string_view)>& textHolds) {
    static constexpr char16_t kAlphabet[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<int> pick(0, 61);
    for (;;) {
        std::u16string suffix(16, u'0');
        for (auto& c : suffix) c = kAlphabet[pick(random)];
        if (!textHolds(suffix)) return std::u16string(kBoundary) + suffix;
    }
}

std::u16string TextPartHead(std::u16string_view boundary) {
    return u"--" + std::u16string(boundary) +
           u"\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\n";
}

std::u16string AttachmentPartHead(std::u16string_view boundary, std::u16string_view name) {
    return u"--" + std::u16string(boundary) +
           u"\r\nContent-Type: application/octet-stream; name=\"" + EscapeQuoted(name) +
           u"\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

std::u16string ClosingDelimiter(std::u16string_view boundary) {
    return u"--" + std::u16string(boundary) + u"--\r\n";
}

}  // namespace composition

using namespace composition;

std::u16string CheckRequest(const SendRequest& request) {
    if (auto problem = FieldProblem(request); !problem.empty()) return problem;
    if (!request.SmtpFile.empty())
        for (const auto& path : SplitPaths(request.SmtpFile))
            if (auto problem = AttachmentProblem(path); !problem.empty()) return problem;
    return {};
}

namespace {

bool hasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

// The usual boundary, unless the text part could end the multipart or forge a part with
// it; then the boundary gets a random suffix of letters and digits that the text lacks.
std::u16string chooseBoundary(std::u16string_view text) {
    if (!HoldsDelimiter(text, kBoundary)) return std::u16string(kBoundary);
    return SuffixedBoundary([text](std::u16string_view suffix) {
        return text.find(suffix) != std::u16string_view::npos;
    });
}

bool composeOrThrow(const SendRequest& request, const MessageStamp& stamp, ComposedMessage& m,
                    std::u16string& errorText) {
    m = ComposedMessage{};
    // A caller that skipped CheckRequest still cannot put its texts into header lines.
    if (auto problem = FieldProblem(request); !problem.empty()) {
        errorText = problem;
        return false;
    }
    m.MailSubject = request.SmtpSubject;
    m.MailFrom = request.SmtpFrom;
    m.MailFromName = request.SmtpFromName;
    m.MailTo = request.SmtpTo;

    bool nulInText = false;
    const std::u16string message = NormalizeLineBreaks(request.SmtpMessage);
    const bool blank = IsBlank(message);
    auto jisBody = [&message] { return JisText(message) + std::u16string(kCrLf); };

    if (request.SmtpFile.empty()) {
        m.MailHeader = SimpleHeader(MakeHeaderLines(request, stamp), [&message] {
            std::u16string copy = message;
            return CheckJapanese(copy);
        });
        m.MailText = m.MailHeader;
        if (!blank) m.MailText += jisBody();
    } else {
        const std::u16string body = blank ? std::u16string() : jisBody();
        const std::u16string boundary = chooseBoundary(body);
        std::u16string textPart;
        if (!blank) textPart = TextPartHead(boundary) + body;
        m.MailHeader = MultipartHeader(MakeHeaderLines(request, stamp), boundary);

        m.AttachPaths = SplitPaths(request.SmtpFile);
        for (const auto& path : m.AttachPaths) m.AttachNames.push_back(NameOf(path));

        // The whole message is one text; grow it once from the files' sizes.
        std::size_t total = m.MailHeader.size() + textPart.size() + boundary.size() + 8;
        for (std::size_t k = 0; k < m.AttachPaths.size(); ++k) {
            std::uint64_t size = 0;
            lookAtPath(m.AttachPaths[k], &size);
            total += 140 + boundary.size() + 2 * m.AttachNames[k].size() +
                     Base64LinesLength(size, kBase64LineLength);
        }
        reserveLarge(m.MailText, total);
        m.MailText += m.MailHeader;
        m.MailText += textPart;
        // Only the texts above can bring a NUL: part headers carry names from paths
        // without one, and base64 lines hold nothing but the base64 alphabet.
        nulInText = hasNul(m.MailText);
        for (std::size_t k = 0; k < m.AttachPaths.size(); ++k) {
            const std::u16string& path = m.AttachPaths[k];
            if (auto problem = AttachmentProblem(path); !problem.empty()) {
                errorText = problem;
                return false;
            }
            m.MailText += AttachmentPartHead(boundary, m.AttachNames[k]);
            std::size_t before = m.MailText.size();
            bool changed = false;
            if (!AppendFileBase64Lines(path, m.MailText, kBase64LineLength, &changed)) {
                errorText = changed ? u"添付ファイルが読み込みの間に変わりました: " + path
                                    : u"添付ファイルを読み込めません: " + path;
                return false;
            }
            // An empty file still has its (empty) base64 line.
            if (m.MailText.size() == before) m.MailText += kCrLf;
            m.MailText += kCrLf;
            if (k + 1 == m.AttachPaths.size()) m.MailText += ClosingDelimiter(boundary);
        }
    }

    if (request.SmtpFile.empty()) nulInText = hasNul(m.MailText);
    if (nulInText) {
        errorText = u"メッセージにNUL文字が含まれています。";
        return false;
    }
    return true;
}

}  // namespace

bool ComposeMessage(const SendRequest& request, ComposedMessage& m, std::u16string& errorText) {
    return ComposeMessage(request, CurrentMessageStamp(request.SmtpFrom), m, errorText);
}

bool ComposeMessage(const SendRequest& request, const MessageStamp& stamp, ComposedMessage& m,
                    std::u16string& errorText) {
    errorText.clear();
    try {
        return composeOrThrow(request, stamp, m, errorText);
    } catch (const std::exception&) {
        // Only a message too large for the memory gets here.
        m = ComposedMessage{};
        errorText = u"メッセージが大きすぎて組み立てられません（メモリ不足）。";
        return false;
    }
}

}  // namespace hikyaku
