// SPDX-License-Identifier: MIT
#include "app/reports/mail_decode.h"

#include <QString>
#include <array>
#include <cstdint>

#include "base/text/cp932.h"

namespace tansaku::reports {
namespace {

// Turns the bytes of a received mail into UTF-16 text in separate stages. For a body, the transfer
// encoding is undone first, giving bytes, and then the charset name picks the decoder for those
// bytes. Header values take their own path: a scanner cuts them into encoded words and ordinary
// pieces, and the words go through the same base64 and charset decoders. The functions share
// nothing but constants, so they can be called in any order. An unknown charset gives an empty
// optional, which leaves the choice of a fallback to the caller.
constexpr char16_t Replacement = u'\uFFFD';

// Gives -1 for a character that is no hex digit. Callers test both digits of an escape before
// combining them, since a -1 would silently change the byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Indexed by the byte's unsigned value, so 'A' gives 0, 'a' 26, '0' 52 and '/' 63. The -1 entries
// let one lookup both test and translate a character.
constexpr std::array<std::int8_t, 256> base64Table() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) entry = -1;
    constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < Alphabet.size(); ++i)
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr std::array<std::int8_t, 256> Base64Values = base64Table();

// Checks the shape of the sequences: the high bits of the lead byte give the length, and the bytes
// after it must look like 10xxxxxx. E3 81 82 passes as one three-byte character; the code page 932
// bytes 82 A0 fail at once, because 82 cannot lead.
bool validUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        // The length is tested before the continuation bytes are read, so a character cut off at
        // the end makes the text invalid instead of reading past it.
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// 8-bit header text outside encoded words.
std::u16string rawHeaderText(std::string_view bytes) {
    // The first 8-bit byte settles the decoder for the whole run; the two encodings are not mixed
    // within one call.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return validUtf8(bytes) ? DecodeUtf8(bytes) : hikyaku::cp932::decode(bytes);
    }
    // Only ASCII is left here, so widening byte by byte is exact even where char is signed.
    return std::u16string(bytes.begin(), bytes.end());
}

// "=?charset?B?text?=" (the charset may carry "*language"); empty when `word` is none or
// its charset is unknown.
std::optional<std::u16string> encodedWord(std::string_view word) {
    if (word.size() < 8 || !word.starts_with("=?") || !word.ends_with("?=")) return std::nullopt;
    // For "=?UTF-8?B?44GC?=" this leaves "UTF-8?B?44GC": `first` is 5, the method letter is at 6,
    // its closing "?" at 7 and the text starts at 8.
    const std::string_view inner = word.substr(2, word.size() - 4);
    const std::size_t first = inner.find('?');
    if (first == std::string_view::npos || first + 2 >= inner.size() || inner[first + 2] != '?')
        return std::nullopt;
    std::string_view charset = inner.substr(0, first);
    charset = charset.substr(0, charset.find('*'));
    const char method = inner[first + 1];
    const std::string_view text = inner.substr(first + 3);
    std::string bytes;
    if (method == 'B' || method == 'b') {
        bytes = DecodeBase64(text);
    } else if (method == 'Q' || method == 'q') {
        // Unlike quoted-printable bodies, "_" stands for a blank here and there are no soft line
        // breaks. A malformed "=" is kept as it is.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_') {
                bytes.push_back(' ');
            } else if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                       hexValue(text[i + 2]) >= 0) {
                bytes.push_back(
                    static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
                i += 2;
            } else {
                bytes.push_back(text[i]);
            }
        }
    } else {
        return std::nullopt;
    }
    return DecodeCharset(bytes, charset);
}

// JIS X 0208 row and cell (0x21-0x7E each) as code page 932's two bytes.
void jisToSjis(unsigned char j1, unsigned char j2, std::string& out) {
    // Two JIS rows share one lead byte, hence the halving; the larger offset from row 0x5F on
    // jumps over A0-DF, which are single-byte katakana. 24 22 gives lead 0x12 + 0x70 = 0x82 and,
    // the row being even, trail 0x22 + 0x7E = 0xA0.
    const unsigned s1 = ((j1 + 1u) >> 1) + (j1 <= 0x5E ? 0x70u : 0xB0u);
    unsigned s2 = j2;
    if (j1 & 1) {
        // Odd rows take the lower trail bytes, from 0x40. The extra one from 0x60 on skips 0x7F,
        // which is no trail byte: 0x5F gives 0x7E and 0x60 gives 0x80.
        s2 += j2 < 0x60 ? 0x1F : 0x20;
    } else {
        s2 += 0x7E;
    }
    out.push_back(static_cast<char>(s1));
    out.push_back(static_cast<char>(s2));
}

}  // namespace

// Works on A-Z alone and independently of the locale, so 8-bit bytes pass unchanged.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// `bits` counts the low bits of `group` not yet written; older bits fall off the top of the
// unsigned value. "QQ==" collects 12 bits, writes 0x41 and drops the last four.
std::string DecodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        // Padding ends the data: whatever follows the first "=" is ignored.
        if (c == '=') break;
        const int value = Base64Values[static_cast<unsigned char>(c)];
        if (value < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return bytes;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            bytes.push_back(c);
            continue;
        }
        if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
            continue;
        }
        // A soft line break: "=", blanks a sender may have left, then the line end.
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        // The CR is optional, so bodies with bare LF line ends are joined as well.
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') {
            // `i` is left on the line end and the loop's own step moves past it: "ab=" CR LF "c"
            // gives "abc".
            i = j;
        } else if (j >= text.size()) {
            // A "=" with nothing but blanks or a CR after it up to the end of the text counts as a
            // soft break too.
            i = j;
        } else {
            bytes.push_back(c);  // a stray "=" stays
        }
    }
    return bytes;
}

std::string DecodeTransfer(std::string_view body, std::string_view encoding) {
    const std::string name = AsciiLower(encoding);
    if (name == "base64") return DecodeBase64(body);
    if (name == "quoted-printable") return DecodeQuotedPrintable(body);
    return std::string(body);
}

std::u16string DecodeUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
}

// A state machine: escapes switch the set, and two-byte characters gather in `sjis` until
// something else comes. The run must be flushed before anything is appended to `text`, or
// characters would change places.
std::u16string DecodeIso2022Jp(std::string_view bytes) {
    enum class Set { Ascii, Jis0208, Katakana };
    std::u16string text;
    text.reserve(bytes.size());
    std::string sjis;  // a run of two-byte characters, decoded at once
    Set set = Set::Ascii;
    auto flush = [&] {
        if (!sjis.empty()) text += hikyaku::cp932::decode(sjis);
        sjis.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            // A cut-off escape at the end gives a shorter `rest`, which matches no set.
            const std::string_view rest = bytes.substr(i + 1, 2);
            flush();
            if (rest == "(B" || rest == "(J") {
                set = Set::Ascii;
            } else if (rest == "$B" || rest == "$@") {
                set = Set::Jis0208;
            } else if (rest == "(I") {
                set = Set::Katakana;
            } else {
                // Only the escape byte is replaced; the bytes after it are read on in the current
                // set.
                text.push_back(Replacement);
                continue;
            }
            // Together with the loop's step this skips all three bytes of the escape.
            i += 2;
            continue;
        }
        // A line end always ends a run; a sender that forgot the escape loses no lines.
        if (c == '\r' || c == '\n') {
            flush();
            set = Set::Ascii;
            text.push_back(static_cast<char16_t>(c));
            continue;
        }
        if (set == Set::Jis0208 && c >= 0x21 && c <= 0x7E) {
            if (i + 1 < bytes.size()) {
                const auto d = static_cast<unsigned char>(bytes[i + 1]);
                if (d >= 0x21 && d <= 0x7E) {
                    jisToSjis(c, d, sjis);
                    ++i;
                    continue;
                }
            }
            // The first byte alone becomes U+FFFD. The byte after it is read again by itself, so a
            // line end or escape there still takes effect.
            flush();
            text.push_back(Replacement);
            continue;
        }
        flush();
        if (set == Set::Katakana && c >= 0x21 && c <= 0x5F) {
            // The katakana set maps in one straight run: 0x31 gives 0xFF61 + 0x10 = U+FF71.
            text.push_back(static_cast<char16_t>(0xFF61 + (c - 0x21)));
        } else if (c < 0x80) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            text.push_back(Replacement);
        }
    }
    flush();
    return text;
}

std::optional<std::u16string> DecodeCharset(std::string_view bytes, std::string_view charset) {
    std::string name = AsciiLower(charset);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name == "iso-2022-jp" || name == "csiso2022jp" || name == "iso-2022-jp-1" ||
        name == "iso-2022-jp-3" || name == "iso-2022-jp-2004")
        return DecodeIso2022Jp(bytes);
    if (name == "utf-8" || name == "utf8") return DecodeUtf8(bytes);
    if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "cp932" ||
        name == "windows-31j" || name == "x-sjis" || name == "ms_kanji" || name == "csshiftjis")
        return hikyaku::cp932::decode(bytes);
    if (name.empty() || name == "us-ascii" || name == "ascii" || name == "iso-8859-1" ||
        name == "latin1") {
        // 8-bit bytes under an ASCII label: mailers send UTF-8 so more often than Latin-1.
        std::u16string text = rawHeaderText(bytes);
        return text;
    }
    // The callers differ here: a header keeps the encoded word as written, while the search for a
    // report notes the charset as its reason.
    return std::nullopt;
}

std::u16string DecodeHeaderValue(std::string_view value) {
    std::u16string text;
    std::size_t i = 0;
    bool afterWord = false;      // the last piece was an encoded word
    std::size_t blankStart = 0;  // where the blanks after it began in `text`
    bool noEnd = false;          // no "?=" is left in the value
    while (i < value.size()) {
        if (value.substr(i, 2) == "=?") {
            // The word ends at the "?=" after its charset and method. Once no end is found
            // after one start, none is after a later one: a header of many "=?" and no end
            // is read through once.
            std::size_t q1 = value.find('?', i + 2);
            std::size_t q2 = q1 == std::string_view::npos ? q1 : value.find('?', q1 + 1);
            // The search starts behind the "?" that closes the method. In "=?UTF-8?Q?=E3..." that
            // "?" and the "=" of the first escape would otherwise pass for the end of the word.
            std::size_t end = q2 == std::string_view::npos || noEnd ? std::string_view::npos
                                                                    : value.find("?=", q2 + 1);
            if (end == std::string_view::npos) noEnd = true;
            if (end != std::string_view::npos) {
                const std::string_view word = value.substr(i, end + 2 - i);
                if (std::optional<std::u16string> decoded = encodedWord(word)) {
                    // Only blanks have been added since the last word, so cutting back to
                    // `blankStart` removes just those.
                    if (afterWord) text.resize(blankStart);
                    text += *decoded;
                    i = end + 2;
                    afterWord = true;
                    blankStart = text.size();
                    continue;
                }
            }
        }
        // Ordinary text up to the next blank or word.
        std::size_t next = i + 1;
        // Starting at `i + 1` guarantees progress even at a "=?" that was no word. Stopping at
        // blanks and "=?" cannot split a character, as the later bytes of UTF-8 and code page 932
        // characters are all 0x40 or above.
        while (next < value.size() && value[next] != ' ' && value[next] != '\t' &&
               value.substr(next, 2) != "=?")
            ++next;
        const std::string_view piece = value.substr(i, next - i);
        const bool blank = piece.find_first_not_of(" \t") == std::string_view::npos;
        // Real text between two words makes the blanks around it count, so they stay.
        if (!blank) afterWord = false;
        text += rawHeaderText(piece);
        i = next;
    }
    return text;
}

}  // namespace tansaku::reports
