// SPDX-License-Identifier: MIT
#include "mail/smtp/message_stream.h"

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"
#include "mail/smtp/compose_parts.h"
#include "mail/smtp/utf8_message.h"

namespace hikyaku {

using namespace composition;

namespace {

constexpr std::u16string_view kUnreadable = u"添付ファイルを読み込めません: ";
constexpr std::u16string_view kChangedBeforeSend = u"添付ファイルが読み込みの間に変わりました: ";
constexpr std::u16string_view kChangedDuringSend = u"添付ファイルが送信の間に変わりました: ";

std::u16string with(std::u16string_view text, const std::u16string& path) {
    return std::u16string(text) + path;
}

// Calls `each` with the message text converted piece by piece (pieces that start at a
// line start) until it returns true; true when one did.
template <typename Each>
bool anyPiece(std::u16string_view text, Each each) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = TextPieceEnd(text, at, MessageStream::BodyChars);
        if (each(text.substr(at, end - at))) return true;
        at = end;
    }
    return false;
}

// CheckJapanese of the whole text, asked of a copy of one piece at a time.
bool japaneseIn(std::u16string_view text) {
    return anyPiece(text, [](std::u16string_view piece) {
        std::u16string copy(piece);
        return CheckJapanese(copy);
    });
}

// The boundary ComposeMessage would choose for this message text. A line of the body
// can begin with the delimiter only where the text holds the boundary itself: the
// conversion keeps ASCII as it is and the boundary has a space, which no kanji run
// holds. Only then is the body converted (a piece at a time) to be searched.
std::u16string boundaryFor(std::u16string_view message) {
    if (message.find(kUsualBoundary) == std::u16string_view::npos)
        return std::u16string(kUsualBoundary);
    auto jis = [](std::u16string_view piece) { return JisText(NormalizeLineBreaks(piece)); };
    const bool holds = anyPiece(message, [&](std::u16string_view piece) {
        return HoldsDelimiter(jis(piece), kUsualBoundary);
    });
    if (!holds) return std::u16string(kUsualBoundary);
    // A suffix holds no line end, so it is found inside one piece or not at all.
    return SuffixedBoundary([&](std::u16string_view suffix) {
        return anyPiece(message, [&](std::u16string_view piece) {
            return jis(piece).find(suffix) != std::u16string::npos;
        });
    });
}

bool hasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

// The header block's bytes. A block of ASCII alone (the usual one: encoded words, checked
// addresses) is narrowed into a string of its own size; the code page's form of ASCII is
// ASCII, so the bytes are those of cp932::encode, which keeps room for two bytes a
// character.
std::string headBytes(std::u16string_view head) {
    for (char16_t c : head)
        if (c >= 0x80) return cp932::encode(head);
    std::string bytes;
    bytes.resize(head.size());
    for (std::size_t i = 0; i < head.size(); ++i) bytes[i] = static_cast<char>(head[i]);
    return bytes;
}

}  // namespace

std::size_t TextPieceEnd(std::u16string_view text, std::size_t offset, std::size_t chars) {
    if (offset >= text.size() || chars >= text.size() - offset) return text.size();
    for (std::size_t i = offset + (chars ? chars - 1 : 0); i < text.size(); ++i) {
        if (text[i] == u'\n') return i + 1;
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) return i + 1;
    }
    return text.size();
}

MessageStream::~MessageStream() { closeFiles(); }

bool MessageStream::Open(const SendRequest& request, std::u16string& errorText) {
    return Open(request, CurrentMessageStamp(request.SmtpFrom), errorText);
}

bool MessageStream::Open(const SendRequest& request, const MessageStamp& stamp,
                         std::u16string& errorText) {
    Close();
    errorText_.clear();
    stage_ = Stage::Done;
    errorText.clear();
    if (auto problem = FieldProblem(request); !problem.empty()) {
        errorText = problem;
        return false;
    }
    const std::u16string_view message = request.SmtpMessage;
    const bool blank = IsBlank(message);
    utf8_ = SendOptions::ReadCharset(request.Options.Charset) == MessageCharset::Utf8;
    headReady_ = !utf8_;
    measure_ = {};
    carry_.clear();

    std::u16string head;
    if (utf8_) {
        utf8Lines_ = Utf8HeaderLines(request, stamp);
        if (!blank) {
            // The body's lines are measured now (a piece at a time), so that the choice of
            // its encoding needs no second look at them once the server has answered.
            for (std::size_t at = 0; at < message.size();) {
                const std::size_t end = TextPieceEnd(message, at, BodyChars);
                std::string lines = Utf8Bytes(NormalizeLineBreaks(message.substr(at, end - at)));
                if (end == message.size()) lines += "\r\n";
                measure_.Add(lines);
                at = end;
            }
        }
        if (!request.SmtpFile.empty()) {
            boundary_ = blank ? std::u16string(kUsualBoundary) : Utf8Boundary(message);
            utf8Lines_ += Utf8MultipartField(boundary_) + "\r\n";
        }
    }
    if (request.SmtpFile.empty()) {
        if (!utf8_)
            head = SimpleHeader(MakeHeaderLines(request, stamp),
                                [message] { return japaneseIn(message); });
    } else {
        if (!utf8_) {
            boundary_ = blank ? std::u16string(kUsualBoundary) : boundaryFor(message);
            head = MultipartHeader(MakeHeaderLines(request, stamp), boundary_);
            if (!blank) head += TextPartHead(boundary_);
        }
        for (auto& path : SplitPaths(request.SmtpFile)) {
            Attachment a;
            a.name = NameOf(path);
            a.path = std::move(path);
            attachments_.push_back(std::move(a));
        }
        for (auto& a : attachments_) {
            std::u16string problem = AttachmentProblem(a.path);
            if (problem.empty() && !openAttachment(a)) problem = errorText_;
            if (!problem.empty()) {
                Close();
                errorText = problem;
                return false;
            }
        }
    }
    if (hasNul(head) || utf8Lines_.find('\0') != std::string::npos) {
        Close();
        errorText = u"メッセージにNUL文字が含まれています。";
        return false;
    }
    head_ = headBytes(head);
    std::u16string().swap(head);
    // Copied once the header is made, so that the list is not held three times at once.
    MailFrom = request.SmtpFrom;
    MailTo = request.SmtpTo;
    body_ = blank ? std::u16string_view() : message;
    bodyOffset_ = 0;
    current_ = 0;
    read_ = 0;
    stage_ = Stage::Head;
    return true;
}

bool MessageStream::openAttachment(Attachment& a) {
    switch (a.file.open(a.path)) {
        case OpenedFile::Opened::Ok:
            return true;
        case OpenedFile::Opened::TooMany:
            return stop(u"添付ファイルが多すぎて、すべてを同時に開けません: " + a.path);
        case OpenedFile::Opened::NotRegular:
            return stop(u"添付ファイルが通常のファイルではありません: " + a.path);
        case OpenedFile::Opened::NotItsSize:
            // A file that is not its size is refused now, not halfway through the data.
            return stop(with(kChangedBeforeSend, a.path));
        case OpenedFile::Opened::Failed:
            break;
    }
    return stop(with(kUnreadable, a.path));
}

bool MessageStream::OfferEightBit(bool offered) {
    const auto eightBit = [this] {
        return utf8_ && !body_.empty() && encoding_ == utf8mail::BodyEncoding::EightBit;
    };
    if (!utf8_ || headReady_) return eightBit();
    encoding_ = measure_.Choose(offered);
    const std::string text = Utf8TextFields(encoding_);
    if (attachments_.empty()) {
        head_ = utf8Lines_ + text + "\r\n";
    } else {
        head_ = utf8Lines_;
        if (!body_.empty()) head_ += "--" + cp932::encode(boundary_) + "\r\n" + text + "\r\n";
    }
    std::string().swap(utf8Lines_);
    headReady_ = true;
    return eightBit();
}

bool MessageStream::Next(std::string& out, std::size_t bytes) {
    if (!headReady_) OfferEightBit(false);  // nobody asked: the server's offer is unknown
    const std::size_t goal = out.size() + bytes;
    while (out.size() < goal) {
        switch (stage_) {
            case Stage::Head:
                out += head_;
                std::string().swap(head_);
                stage_ = !body_.empty()         ? Stage::Body
                         : attachments_.empty() ? Stage::Done
                                                : Stage::PartHead;
                break;
            case Stage::Body:
                if (!pieceOfBody(out)) return false;
                break;
            case Stage::PartHead:
                out +=
                    utf8_
                        ? Utf8AttachmentPartHead(boundary_, attachments_[current_].name)
                        : cp932::encode(AttachmentPartHead(boundary_, attachments_[current_].name));
                read_ = 0;
                stage_ = Stage::PartData;
                break;
            case Stage::PartData:
                if (!pieceOfAttachment(out)) return false;
                break;
            case Stage::Done:
                return errorText_.empty();
        }
    }
    return true;
}

bool MessageStream::pieceOfBody(std::string& out) {
    if (utf8_) {
        pieceOfUtf8Body(out);
        return true;
    }
    const std::size_t end = TextPieceEnd(body_, bodyOffset_, BodyChars);
    // JisText's steps, with the stream written as bytes from the start: it holds only
    // ASCII bytes, which cp932::encode would copy one for one.
    jis_.clear();
    AppendJisBytes(
        ToFullWidthKana(NormalizeLineBreaks(body_.substr(bodyOffset_, end - bodyOffset_))), jis_);
    AppendBrokenLines(jis_, out);
    bodyOffset_ = end;
    if (bodyOffset_ < body_.size()) return true;
    out += "\r\n";
    body_ = {};
    std::string().swap(jis_);
    stage_ = attachments_.empty() ? Stage::Done : Stage::PartHead;
    return true;
}

void MessageStream::pieceOfUtf8Body(std::string& out) {
    const std::size_t end = TextPieceEnd(body_, bodyOffset_, BodyChars);
    std::string lines =
        Utf8Bytes(NormalizeLineBreaks(body_.substr(bodyOffset_, end - bodyOffset_)));
    bodyOffset_ = end;
    const bool last = bodyOffset_ == body_.size();
    // Lines of text end with a line break, as in the classic form; base64 carries the
    // text exactly as it is, and its own lines end the body.
    if (last && encoding_ != utf8mail::BodyEncoding::Base64) lines += "\r\n";
    switch (encoding_) {
        case utf8mail::BodyEncoding::EightBit:
            out += lines;
            break;
        case utf8mail::BodyEncoding::QuotedPrintable:
            utf8mail::AppendQuotedPrintable(lines, out);
            break;
        case utf8mail::BodyEncoding::Base64: {
            carry_ += lines;
            const std::size_t whole = last ? carry_.size() : carry_.size() / 57 * 57;
            AppendBase64LineBytes(reinterpret_cast<const std::uint8_t*>(carry_.data()), whole, out);
            carry_.erase(0, whole);
            break;
        }
    }
    if (!last) return;
    std::string().swap(carry_);
    body_ = {};
    stage_ = attachments_.empty() ? Stage::Done : Stage::PartHead;
}

bool MessageStream::pieceOfAttachment(std::string& out) {
    Attachment& a = attachments_[current_];
    piece_.resize(PieceBytes);
    // A whole piece (or the end of the file), so that every piece but the last is whole
    // base64 lines.
    const long long got = a.file.read(piece_.data(), PieceBytes);
    if (got < 0) return stop(with(kUnreadable, a.path));
    read_ += static_cast<std::uint64_t>(got);
    // Past the size at open: the file grew, and what follows belongs to no state of it.
    if (read_ > a.file.size()) return stop(with(kChangedDuringSend, a.path));
    if (got > 0) AppendBase64LineBytes(piece_.data(), static_cast<std::size_t>(got), out);
    if (static_cast<std::size_t>(got) == PieceBytes) return true;

    // The end of the file: it must be the file that was opened, unchanged.
    if (read_ != a.file.size() || !a.file.unchanged())
        return stop(with(kChangedDuringSend, a.path));
    const bool empty = a.file.size() == 0;
    a.file.close();
    if (empty) out += "\r\n";  // an empty file still has its (empty) base64 line
    out += "\r\n";
    if (++current_ < attachments_.size()) {
        stage_ = Stage::PartHead;
        return true;
    }
    out += cp932::encode(ClosingDelimiter(boundary_));  // ASCII in either form
    std::vector<std::uint8_t>().swap(piece_);
    stage_ = Stage::Done;
    return true;
}

bool MessageStream::stop(std::u16string text) {
    errorText_ = std::move(text);
    closeFiles();
    stage_ = Stage::Done;
    return false;
}

void MessageStream::Close() {
    closeFiles();
    attachments_.clear();
    std::string().swap(head_);
    std::string().swap(utf8Lines_);
    std::string().swap(carry_);
    headReady_ = true;
    std::vector<std::uint8_t>().swap(piece_);
    body_ = {};
    std::string().swap(jis_);
    bodyOffset_ = 0;
    current_ = 0;
    read_ = 0;
    stage_ = Stage::Done;
}

void MessageStream::closeFiles() {
    for (auto& a : attachments_) a.file.close();
}

}  // namespace hikyaku
