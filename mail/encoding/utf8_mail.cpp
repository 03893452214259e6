// SPDX-License-Identifier: MIT
#include "mail/encoding/utf8_mail.h"

#include <vector>

#include "base/text/file_names.h"

namespace hikyaku::utf8mail {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
// 75 characters at most a word: 12 of them are its frame, 60 of base64 leave 45 bytes.
constexpr std::size_t kWordBytes = 45;
// A line should stay within 78 characters (RFC 5322); a plain word longer than fits on a
// folded line is written as encoded words, which can be folded between.
constexpr std::size_t kLineLimit = 78;
constexpr std::size_t kLongestPlainWord = kLineLimit - 1;
// Quoted ASCII names longer than this go as encoded words too, so that they can fold.
constexpr std::size_t kLongestQuotedName = 60;
// Characters of a file name parameter's value on one line.
constexpr std::size_t kParameterChars = 60;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isPrintableAscii(char16_t c) { return c >= 0x21 && c <= 0x7E; }

// A word (no blanks) that may stand in a header as it is.
bool plainWord(std::u16string_view word) {
    if (word.size() > kLongestPlainWord) return false;
    for (char16_t c : word)
        if (!isPrintableAscii(c)) return false;
    return word.find(u"=?") == std::u16string_view::npos;
}

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const unsigned v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bool continuationByte(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// Pieces of UTF-8 of at most `limit` bytes, each ending at a character's end.
std::vector<std::string_view> characterPieces(std::string_view bytes, std::size_t limit) {
    std::vector<std::string_view> pieces;
    while (!bytes.empty()) {
        std::size_t end = bytes.size() <= limit ? bytes.size() : limit;
        while (end < bytes.size() && end > 0 && continuationByte(bytes[end])) --end;
        if (end == 0) end = bytes.size() < limit ? bytes.size() : limit;  // not UTF-8: cut
        pieces.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end);
    }
    return pieces;
}

std::string encodedWord(std::string_view bytes) {
    return std::string(kWordStart) + base64(bytes) + std::string(kWordEnd);
}

// Bytes an encoded word of at most `characters` characters holds.
std::size_t wordBytes(std::size_t characters) {
    const std::size_t frame = kWordStart.size() + kWordEnd.size();
    return characters < frame + 8 ? 0 : (characters - frame) / 4 * 3;
}

// The encoded words that decode to `text`: the first of at most `firstBytes` bytes (when
// a character fits), the others of at most `bytes`.
std::vector<std::string> encodedWords(std::u16string_view text, std::size_t firstBytes,
                                      std::size_t bytes = kWordBytes) {
    const std::string all = Utf8Bytes(text);
    std::string_view rest = all;
    std::vector<std::string> words;
    if (firstBytes > 0 && firstBytes < bytes && !rest.empty()) {
        const std::vector<std::string_view> first = characterPieces(rest, firstBytes);
        if (first.front().size() <= firstBytes && (first.front().size() == rest.size() ||
                                                   !continuationByte(rest[first.front().size()]))) {
            words.push_back(encodedWord(first.front()));
            rest.remove_prefix(first.front().size());
        }
    }
    for (std::string_view piece : characterPieces(rest, bytes)) words.push_back(encodedWord(piece));
    return words;
}

// Writes pieces after a field's name, folding before a piece's blanks when the line
// would pass the limit.
class FoldedLine {
  public:
    explicit FoldedLine(std::string_view name) : out_(name), column_(name.size()) {
        out_ += ':';
        ++column_;
        start_ = column_;
    }
    // `blanks` are what stands before the piece: a fold goes before them, never between.
    void put(std::string_view blanks, std::string_view piece) {
        if (column_ > start_ && column_ + blanks.size() + piece.size() > kLineLimit) {
            out_ += kCrLf;
            column_ = 0;
        }
        out_ += blanks;
        out_ += piece;
        column_ += blanks.size() + piece.size();
    }
    std::string finish() { return out_ + std::string(kCrLf); }
    // What is left of the line after these blanks.
    std::size_t room(std::string_view blanks) const {
        const std::size_t used = column_ + blanks.size();
        return used < kLineLimit ? kLineLimit - used : 0;
    }

  private:
    std::string out_;
    std::size_t column_;
    std::size_t start_;
};

struct Item {
    std::u16string blanks;  // what separated it from the item before
    std::u16string text;
    bool encoded;
};

// The text as plain words and encoded stretches, with the blanks between them.
std::vector<Item> itemsOf(std::u16string_view text) {
    struct Token {
        std::u16string_view text;
        bool blank;
        bool encode;
    };
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const bool blank = isBlank(text[at]);
        std::size_t end = at;
        while (end < text.size() && isBlank(text[end]) == blank) ++end;
        const std::u16string_view piece = text.substr(at, end - at);
        tokens.push_back({piece, blank, !blank && !plainWord(piece)});
        at = end;
    }
    // Blanks at either end of the text would be taken for folding: they travel inside
    // the word next to them.
    if (tokens.size() > 1 && tokens.front().blank) tokens[1].encode = true;
    if (tokens.size() > 1 && tokens.back().blank) tokens[tokens.size() - 2].encode = true;

    std::vector<Item> items;
    std::u16string blanks, lead;
    bool join = false;  // the next word goes into the last encoded stretch
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.blank) {
            if (tokens.size() == 1)
                items.push_back({u"", std::u16string(t.text), true});
            else if (k == 0)
                lead = t.text;
            else if (k + 1 == tokens.size())
                items.back().text += t.text;
            else if (items.back().encoded && tokens[k + 1].encode) {
                items.back().text += t.text;  // a reader drops blanks between encoded words
                join = true;
            } else
                blanks = t.text;
            continue;
        }
        if (join) {
            items.back().text += t.text;
            join = false;
            continue;
        }
        items.push_back({blanks, lead + std::u16string(t.text), t.encode});
        blanks.clear();
        lead.clear();
    }
    return items;
}

std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

std::string quotedString(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') out += '\\';
        out += static_cast<char>(c);
    }
    return out + "\"";
}

bool quotableName(std::u16string_view name) {
    if (name.size() > kLongestQuotedName) return false;
    for (char16_t c : name)
        if (!isPrintableAscii(c) && c != u' ') return false;
    return name.find(u"=?") == std::u16string_view::npos;
}

// RFC 2231: characters that stand for themselves in an extended parameter value.
bool attributeChar(unsigned char b) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
    return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(b)) != std::string_view::npos;
}

std::string percentEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (attributeChar(b)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// Quoted-printable of one line (without its CR LF), given piece by piece to `put`.
template <typename Put>
void quotedPrintableLine(std::string_view line, Put put) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t column = 0;
    for (std::size_t at = 0; at < line.size();) {
        const auto b = static_cast<unsigned char>(line[at]);
        std::size_t length = 1;
        if (b >= 0xC0) {
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            std::size_t whole = 1;
            while (whole < length && at + whole < line.size() && continuationByte(line[at + whole]))
                ++whole;
            length = whole;
        }
        const bool last = at + length == line.size();
        const bool literal = length == 1 && ((b >= 33 && b <= 126 && b != '=') ||
                                             ((b == ' ' || b == '\t') && !last));
        char unit[12];
        std::size_t size = 0;
        if (literal) {
            unit[size++] = static_cast<char>(b);
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(line[at + k]);
                unit[size++] = '=';
                unit[size++] = kHex[byte >> 4];
                unit[size++] = kHex[byte & 15];
            }
        }
        // 76 characters a line; a soft break's "=" takes one of them.
        if (column > 0 && column + size > (last ? 76 : 75)) {
            put(std::string_view("=\r\n"));
            column = 0;
        }
        put(std::string_view(unit, size));
        column += size;
        at += length;
    }
    put(kCrLf);
}

// Calls `each` with every line of CR LF-ended text, without its CR LF.
template <typename Each>
void eachLine(std::string_view lines, Each each) {
    while (!lines.empty()) {
        std::size_t end = lines.find(kCrLf);
        if (end == std::string_view::npos) {
            each(lines);
            return;
        }
        each(lines.substr(0, end));
        lines.remove_prefix(end + 2);
    }
}

}  // namespace

std::string UnstructuredField(std::string_view name, std::u16string_view text) {
    FoldedLine line(name);
    bool first = true;
    for (const Item& item : itemsOf(text)) {
        const std::string blanks = first ? " " : ascii(item.blanks);
        first = false;
        if (!item.encoded) {
            line.put(blanks, ascii(item.text));
            continue;
        }
        bool firstWord = true;
        for (const std::string& word : encodedWords(item.text, wordBytes(line.room(blanks)))) {
            line.put(firstWord ? blanks : " ", word);
            firstWord = false;
        }
    }
    if (first) line.put(" ", "");
    return line.finish();
}

std::string MailboxField(std::string_view name, std::u16string_view displayName,
                         std::u16string_view address) {
    FoldedLine line(name);
    const std::string addr = "<" + ascii(address) + ">";
    if (displayName.empty()) {
        line.put(" ", addr);
    } else if (quotableName(displayName)) {
        line.put(" ", quotedString(displayName));
        line.put(" ", addr);
    } else {
        for (const std::string& word : encodedWords(displayName, wordBytes(line.room(" "))))
            line.put(" ", word);
        line.put(" ", addr);
    }
    return line.finish();
}

std::string AttachmentHead(std::u16string_view fileName) {
    std::string head = "Content-Type: application/octet-stream;\r\n name=";
    if (quotableName(fileName)) {
        head += quotedString(fileName) +
                "\r\nContent-Disposition: attachment;\r\n filename=" + quotedString(fileName) +
                "\r\n";
    } else {
        // Shorter words, so that the quotes around them stay on their lines.
        const std::size_t wordSize = wordBytes(kLineLimit - 8);
        const std::vector<std::string> words = encodedWords(fileName, wordSize, wordSize);
        head += '"';
        for (std::size_t k = 0; k < words.size(); ++k) head += (k ? "\r\n " : "") + words[k];
        head += "\"\r\nContent-Disposition: attachment;";
        // Continuations hold whole characters, so that each reads on its own.
        const std::string bytes = Utf8Bytes(fileName);
        std::vector<std::string> values;
        std::string value;
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t end = at + 1;
            while (end < bytes.size() && continuationByte(bytes[end])) ++end;
            const std::string one = percentEncoded(std::string_view(bytes).substr(at, end - at));
            if (!value.empty() && value.size() + one.size() > kParameterChars) {
                values.push_back(value);
                value.clear();
            }
            value += one;
            at = end;
        }
        values.push_back(value);
        if (values.size() == 1) {
            head += "\r\n filename*=UTF-8''" + values[0] + "\r\n";
        } else {
            for (std::size_t k = 0; k < values.size(); ++k)
                head += std::string(k ? ";" : "") + "\r\n filename*" + std::to_string(k) +
                        "*=" + (k ? "" : "UTF-8''") + values[k];
            head += "\r\n";
        }
    }
    return head + "Content-Transfer-Encoding: base64\r\n";
}

void BodyMeasure::Add(std::string_view lines) {
    bytes_ += lines.size();
    quotedPrintable_ += QuotedPrintableLength(lines);
    eachLine(lines, [this](std::string_view line) {
        if (line.size() > 998 || line.find('\0') != std::string_view::npos ||
            line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos)
            fitsEightBit_ = false;
    });
}

BodyEncoding BodyMeasure::Choose(bool eightBitOffered) const {
    if (eightBitOffered && fitsEightBit_) return BodyEncoding::EightBit;
    // Lines of 76 base64 characters (57 bytes) and their CR LF.
    const std::uint64_t characters = (bytes_ + 2) / 3 * 4;
    const std::uint64_t base64Length = characters + (characters + 75) / 76 * 2;
    return quotedPrintable_ <= base64Length ? BodyEncoding::QuotedPrintable : BodyEncoding::Base64;
}

std::string_view EncodingName(BodyEncoding encoding) {
    switch (encoding) {
        case BodyEncoding::EightBit:
            return "8bit";
        case BodyEncoding::QuotedPrintable:
            return "quoted-printable";
        case BodyEncoding::Base64:
            break;
    }
    return "base64";
}

void AppendQuotedPrintable(std::string_view lines, std::string& out) {
    eachLine(lines, [&out](std::string_view line) {
        quotedPrintableLine(line, [&out](std::string_view piece) { out += piece; });
    });
}

std::uint64_t QuotedPrintableLength(std::string_view lines) {
    std::uint64_t length = 0;
    eachLine(lines, [&length](std::string_view line) {
        quotedPrintableLine(line, [&length](std::string_view piece) { length += piece.size(); });
    });
    return length;
}

}  // namespace hikyaku::utf8mail
