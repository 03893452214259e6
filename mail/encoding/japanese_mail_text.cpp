// SPDX-License-Identifier: MIT
#include "mail/encoding/japanese_mail_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/text/cp932.h"
#include "base/text/large_buffer.h"
#include "mail/encoding/file_pieces.h"

namespace hikyaku {
namespace {

enum class CharClass { Ascii, HalfWidthKana, StrayHigh, DoubleByte };

CharClass classOf(const cp932::CharForm& f) {
    if (f.length == 2) return CharClass::DoubleByte;
    std::uint8_t b = f.bytes[0];
    if (b < 0x80) return CharClass::Ascii;
    if (b >= 0xA1 && b <= 0xDF) return CharClass::HalfWidthKana;
    return CharClass::StrayHigh;
}

// The one-byte form of an ASCII-class character as a character: "?" for a character
// the code page lacks, "\" for U+00A5, "~" for U+203E. NUL, which no mail may carry,
// becomes "?" too.
char16_t asciiForm(const cp932::CharForm& f) { return f.bytes[0] ? f.bytes[0] : u'?'; }

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate pair at i counts as one character.
bool pairAt(std::u16string_view s, std::size_t i) {
    return isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1]);
}

// Full-width forms of U+FF61..U+FF9F (JIS X 0201 katakana to JIS X 0208).
constexpr char16_t kFullWidth[63] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',
};

constexpr char16_t kVoicedMark = u'ﾞ';      // U+FF9E
constexpr char16_t kSemiVoicedMark = u'ﾟ';  // U+FF9F

// The half-width katakana of a code-page form (bytes A1-DF) as U+FF61..U+FF9F.
char16_t halfWidthOf(const cp932::CharForm& f) {
    return static_cast<char16_t>(0xFF61 + (f.bytes[0] - 0xA1));
}
char16_t widen(const cp932::CharForm& f) { return kFullWidth[f.bytes[0] - 0xA1]; }

// Appends the full-width form of kana `k` (U+FF61..U+FF9F) followed by `mark`.
void appendWithMark(std::u16string& out, char16_t k, char16_t mark) {
    char16_t full = kFullWidth[k - 0xFF61];
    bool voiced = mark == kVoicedMark;
    if (voiced && k == u'ｳ') {
        out.push_back(u'ヴ');
    } else if (voiced && k >= u'ｶ' && k <= u'ﾄ') {
        out.push_back(static_cast<char16_t>(full + 1));  // カ+1 = ガ ... ト+1 = ド
    } else if (k >= u'ﾊ' && k <= u'ﾎ') {
        out.push_back(static_cast<char16_t>(full + (voiced ? 1 : 2)));  // バ, パ
    } else {
        out.push_back(full);
        out.push_back(voiced ? u'゛' : u'゜');
    }
}

constexpr char16_t kBase64Alphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two base64 characters for every 12-bit value, as the 4 bytes they occupy in memory,
// so that three input bytes are two table reads and two 4-byte stores.
struct Base64Pairs {
    std::array<std::uint32_t, 4096> pair;
    constexpr Base64Pairs() : pair() {
        for (int v = 0; v < 4096; ++v)
            pair[v] = std::bit_cast<std::uint32_t>(
                std::array<char16_t, 2>{kBase64Alphabet[v >> 6], kBase64Alphabet[v & 63]});
    }
};
constexpr Base64Pairs kBase64Pairs;

// The same pairs as bytes, for base64 that goes straight to the wire.
struct Base64BytePairs {
    std::array<std::uint16_t, 4096> pair;
    constexpr Base64BytePairs() : pair() {
        for (int v = 0; v < 4096; ++v)
            pair[v] = std::bit_cast<std::uint16_t>(
                std::array<char, 2>{static_cast<char>(kBase64Alphabet[v >> 6]),
                                    static_cast<char>(kBase64Alphabet[v & 63])});
    }
};
constexpr Base64BytePairs kBase64BytePairs;

std::uint64_t loadBigEndian64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

std::size_t base64Length(std::size_t count) { return (count + 2) / 3 * 4; }

// Writes base64Length(count) characters at `out`.
void encodeBase64Into(const std::uint8_t* in, std::size_t count, char16_t* out) {
    const std::uint32_t* pairs = kBase64Pairs.pair.data();
    std::size_t whole = count / 3 * 3;
    std::size_t i = 0;
    // Six bytes at a time through one 8-byte read (two bytes past them must exist).
    for (; i + 8 <= whole; i += 6) {
        std::uint64_t v = loadBigEndian64(in + i);
        std::uint32_t q[4] = {pairs[v >> 52], pairs[(v >> 40) & 0xFFF], pairs[(v >> 28) & 0xFFF],
                              pairs[(v >> 16) & 0xFFF]};
        std::memcpy(out, q, sizeof q);
        out += 8;
    }
    for (; i < whole; i += 3) {
        std::uint32_t v =
            (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::uint32_t q[2] = {pairs[v >> 12], pairs[v & 0xFFF]};
        std::memcpy(out, q, sizeof q);
        out += 4;
    }
    std::size_t left = count - whole;
    if (left == 1) {
        std::uint8_t b1 = in[whole];
        out[0] = kBase64Alphabet[b1 >> 2];
        out[1] = kBase64Alphabet[(b1 & 3) << 4];
        out[2] = u'=';
        out[3] = u'=';
    } else if (left == 2) {
        std::uint8_t b1 = in[whole], b2 = in[whole + 1];
        out[0] = kBase64Alphabet[b1 >> 2];
        out[1] = kBase64Alphabet[((b1 & 3) << 4) | (b2 >> 4)];
        out[2] = kBase64Alphabet[(b2 & 15) << 2];
        out[3] = u'=';
    }
}

// Appends the base64 text of the bytes. Chunks are encoded in a small buffer that stays
// in the cache and then copied once, so a large result is written in one pass.
void appendBase64(std::u16string& out, const std::uint8_t* in, std::size_t count) {
    constexpr std::size_t kChunk = 3 * 1024;  // bytes; a multiple of 3
    char16_t buffer[kChunk / 3 * 4];
    while (count > 0) {
        std::size_t n = count < kChunk ? count : kChunk;
        encodeBase64Into(in, n, buffer);
        out.append(buffer, base64Length(n));
        in += n;
        count -= n;
    }
}

constexpr std::u16string_view kJisIn = u"\x1B$B";   // ESC $ B
constexpr std::u16string_view kJisOut = u"\x1B(B";  // ESC ( B

}  // namespace

std::u16string ToFullWidthKana(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i + 1 < n) {
        auto f = cp932::encodeChar(text[i]);
        if (classOf(f) == CharClass::HalfWidthKana) {
            char16_t next = text[i + 1];
            if (next == kVoicedMark || next == kSemiVoicedMark) {
                appendWithMark(out, halfWidthOf(f), next);
                i += 2;
            } else {
                out.push_back(widen(f));
                ++i;
            }
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    if (i + 1 == n) {
        auto f = cp932::encodeChar(text[i]);
        out.push_back(classOf(f) == CharClass::HalfWidthKana ? widen(f) : text[i]);
    }
    return out;
}

bool CheckJapanese(std::u16string& text) {
    bool japanese = false;
    for (char16_t& c : text) {
        auto f = cp932::encodeChar(c);
        switch (classOf(f)) {
            case CharClass::DoubleByte:
                japanese = true;
                break;
            case CharClass::HalfWidthKana:
                c = widen(f);
                japanese = true;
                break;
            case CharClass::StrayHigh:
                c = u'.';
                break;
            case CharClass::Ascii:
                break;
        }
    }
    return japanese;
}

void SjisToJis(std::uint8_t& lead, std::uint8_t& trail) {
    int r, c;
    if (lead >= 0x81 && lead <= 0x9F) {
        r = lead - 0x81;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        r = lead - 0xC1;
    } else {
        lead = trail = 0;
        return;
    }
    if (trail >= 0x40 && trail <= 0x7E) {
        c = trail - 0x3F;
    } else if (trail >= 0x80 && trail <= 0xFC) {
        c = trail - 0x40;
    } else {
        lead = trail = 0;
        return;
    }
    int j1 = 2 * r + 1;
    if (c > 94) {
        c -= 94;
        j1 += 1;
    }
    lead = static_cast<std::uint8_t>(j1 + 0x20);
    trail = static_cast<std::uint8_t>(c + 0x20);
}

namespace {

// The JIS X 0208 bytes for a character of code-page form `form` (0x80 or above): a
// double-byte code by SjisToJis, IBM extension codes by their NEC-selected twin, a
// half-width kana by its full-width form. False for what has none: a stray high single
// byte, the user-defined area, an extension code without a twin.
bool jisBytes(std::uint16_t form, const std::uint16_t* forms, std::uint8_t& lead,
              std::uint8_t& trail) {
    if (form >= 0x100) {
        if (form >= 0xFA00) form = cp932::necSelectedCode(form);
    } else if (form >= 0xA1 && form <= 0xDF) {
        form = forms[kFullWidth[form - 0xA1]];
    } else {
        return false;
    }
    lead = static_cast<std::uint8_t>(form >> 8);
    trail = static_cast<std::uint8_t>(form);
    SjisToJis(lead, trail);
    return lead != 0 || trail != 0;
}

}  // namespace

namespace {

// ConvertToJis into a string of either width: one character a byte of the stream.
template <typename Char>
void appendJis(std::u16string_view text, std::basic_string<Char>& out) {
    const std::uint16_t* forms = cp932::formTable();
    bool kanji = false;
    // Chunks of the input are written to a small buffer first; one character gives at
    // most 8 (ESC ( B, "?", or ESC $ B and two bytes).
    constexpr std::size_t kChunk = 1024;
    Char buffer[8 * kChunk + 8];
    Char* o = buffer;
    auto put = [&o](std::u16string_view sequence) {
        for (char16_t c : sequence) *o++ = static_cast<Char>(c);
    };
    auto ascii = [&](char16_t c) {
        if (kanji) {
            put(kJisOut);
            kanji = false;
        }
        *o++ = static_cast<Char>(c);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (o - buffer >= static_cast<std::ptrdiff_t>(8 * kChunk)) {
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            o = buffer;
        }
        char16_t c = text[i];
        std::uint16_t form = forms[c];
        std::uint8_t lead, trail;
        if (form < 0x80) {
            // A character the code page lacks is written as its form "?"; so are NUL,
            // which no mail may carry, and ESC, which would start an escape sequence
            // of its own; a pair is one character.
            ascii(form && form != 0x1B ? static_cast<char16_t>(form) : u'?');
            if (pairAt(text, i)) ++i;
            continue;
        }
        if (!jisBytes(form, forms, lead, trail)) {
            ascii(u'?');
            continue;
        }
        if (!kanji) {
            put(kJisIn);
            kanji = true;
        }
        *o++ = static_cast<Char>(lead);
        *o++ = static_cast<Char>(trail);
    }
    if (kanji) put(kJisOut);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
}

}  // namespace

std::u16string ConvertToJis(std::u16string_view text) {
    std::u16string out;
    reserveLarge(out, text.size() * 2 + 8);
    appendJis(text, out);
    return out;
}

void AppendJisBytes(std::u16string_view text, std::string& out) {
    // Mostly kanji: two bytes a character, as many as the text's own.
    reserveLarge(out, out.size() + text.size() * 2 + 8);
    appendJis(text, out);
}

std::u16string EncodeWord(std::u16string_view run) {
    std::string bytes = cp932::encode(ConvertToJis(run));
    std::u16string word = u"=?ISO-2022-JP?B?";
    word += EncodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    word += u"?=";
    return word;
}

namespace {

// Only characters with a JIS form join a header word, so that each is two bytes of it;
// the others are written as one byte ("?" like a character the code page lacks).
bool joinsWord(std::u16string_view text, std::size_t i, const std::uint16_t* forms) {
    std::uint8_t lead, trail;
    return !pairAt(text, i) && classOf(cp932::encodeChar(text[i])) != CharClass::Ascii &&
           jisBytes(forms[text[i]], forms, lead, trail);
}

}  // namespace

std::u16string EncodeHeader(std::u16string_view block) {
    const std::uint16_t* forms = cp932::formTable();
    std::u16string out;
    out.reserve(block.size() * 2);
    std::u16string run;
    bool word = false;
    for (std::size_t i = 0; i < block.size(); ++i) {
        char16_t c = block[i];
        bool pair = pairAt(block, i);
        auto f = cp932::encodeChar(c);
        bool japanese = joinsWord(block, i, forms);
        if (!japanese) {
            if (word) {
                out += EncodeWord(run);
                out.push_back(u' ');
                run.clear();
                word = false;
            }
            out.push_back(pair || classOf(f) != CharClass::Ascii ? u'?' : asciiForm(f));
            if (pair) ++i;
            continue;
        }
        if (!word) {
            out.push_back(u' ');
            word = true;
        }
        std::size_t estimate = 4 * ((2 * run.size() + 8 + 2) / 3) + 16 + 2;
        if (estimate >= 75) {
            out += EncodeWord(run);
            out.push_back(u' ');
            run.clear();
        }
        run.push_back(c);
    }
    if (word) {
        out += EncodeWord(run);
        out.push_back(u' ');
    }
    return out;
}

std::u16string EscapeQuoted(std::u16string_view text) {
    const std::uint16_t* forms = cp932::formTable();
    std::u16string out;
    out.reserve(text.size() + 8);
    for (char16_t c : text) {
        if (forms[c] == u'"' || forms[c] == u'\\') out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

std::u16string EncodeLongRuns(std::u16string_view text, std::size_t longest, bool quoted) {
    const std::uint16_t* forms = cp932::formTable();
    constexpr std::size_t kWordBytes = 42;  // 56 base64 characters: a word of 74
    std::u16string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u' ' || joinsWord(text, i, forms)) {
            out.push_back(text[i++]);
            continue;
        }
        // One run: its one-byte forms as the line would hold them (`length`, escapes
        // included) and as a reader should get them back (`bytes`, escapes removed).
        const std::size_t start = i;
        std::size_t length = 0;
        std::string bytes;
        while (i < text.size() && text[i] != u' ' && !joinsWord(text, i, forms)) {
            if (quoted && forms[text[i]] == u'\\' && i + 1 < text.size() && text[i + 1] != u' ' &&
                !joinsWord(text, i + 1, forms)) {
                ++length;
                ++i;
            }
            auto f = cp932::encodeChar(text[i]);
            CharClass k = classOf(f);
            char form = k == CharClass::StrayHigh ? '.'
                        : k != CharClass::Ascii || pairAt(text, i) || f.bytes[0] == 0x1B
                            ? '?'
                            : static_cast<char>(asciiForm(f));
            bytes.push_back(form);
            ++length;
            i += pairAt(text, i) ? 2 : 1;
        }
        if (length <= longest) {
            out.append(text.substr(start, i - start));
            continue;
        }
        if (start == 0) out.push_back(u' ');
        for (std::size_t at = 0; at < bytes.size(); at += kWordBytes) {
            if (at) out.push_back(u' ');
            const std::size_t n = std::min(kWordBytes, bytes.size() - at);
            out += u"=?ISO-2022-JP?B?";
            out += EncodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), n);
            out += u"?=";
        }
        if (i == text.size()) out.push_back(u' ');
    }
    return out;
}

namespace {

template <typename Char>
void appendBrokenLines(std::basic_string_view<Char> jis, std::size_t limit,
                       std::basic_string<Char>& out) {
    using View = std::basic_string_view<Char>;
    static constexpr Char kLineEnd[] = {'\r', '\n'};
    static constexpr Char kIn[] = {0x1B, '$', 'B'};
    static constexpr Char kOut[] = {0x1B, '(', 'B'};
    const View lineEnd(kLineEnd, 2), jisIn(kIn, 3), jisOut(kOut, 3);
    std::size_t start = 0;
    while (start <= jis.size()) {
        std::size_t end = jis.find(lineEnd, start);
        const bool last = end == View::npos;
        if (last) end = jis.size();
        const View line = jis.substr(start, end - start);
        if (line.size() <= limit) {
            out += line;
        } else {
            // Escape sequences (3 bytes) and kanji pairs (2) are never split; a kanji
            // pair is only written where its run can still be closed on the same line.
            bool kanji = false;
            std::size_t column = 0;
            for (std::size_t i = 0; i < line.size();) {
                const Char c = line[i];
                std::size_t size = kanji ? 2 : 1;
                std::size_t room = kanji ? 2 + jisOut.size() : 1;
                if (c == 0x1B && i + 2 < line.size()) {
                    size = 3;
                    const bool opens = line.substr(i, 3) == jisIn;
                    // Opening a run needs room for one pair and the closing sequence.
                    room = opens ? jisIn.size() + 2 + jisOut.size() : 0;
                    if (column + room > limit) {
                        out += lineEnd;
                        column = 0;
                    }
                    out += line.substr(i, 3);
                    column += 3;
                    kanji = opens;
                    i += 3;
                    continue;
                }
                size = std::min(size, line.size() - i);
                if (column + room > limit) {
                    if (kanji) {
                        out += jisOut;
                        out += lineEnd;
                        out += jisIn;
                        column = jisIn.size();
                    } else {
                        out += lineEnd;
                        column = 0;
                    }
                }
                out += line.substr(i, size);
                column += size;
                i += size;
            }
        }
        if (last) break;
        out += lineEnd;
        start = end + 2;
    }
}

}  // namespace

std::u16string BreakLongLines(std::u16string_view jis, std::size_t limit) {
    std::u16string out;
    reserveLarge(out, jis.size() + jis.size() / 64 + 8);
    appendBrokenLines(jis, limit, out);
    return out;
}

void AppendBrokenLines(std::string_view jis, std::string& out, std::size_t limit) {
    reserveLarge(out, out.size() + jis.size() + jis.size() / 64 + 8);
    appendBrokenLines(jis, limit, out);
}

std::u16string FoldHeader(std::u16string_view block) {
    std::u16string out;
    out.reserve(block.size() + block.size() / 25 + 4);
    AppendFoldedHeader(block, out);
    return out;
}

void AppendFoldedHeader(std::u16string_view block, std::u16string& out) {
    auto foldLine = [&out](std::u16string_view line) {
        std::size_t sp = line.find(u' ');
        std::u16string current(line.substr(0, sp));
        while (sp != std::u16string_view::npos) {
            std::size_t next = line.find(u' ', sp + 1);
            std::u16string_view piece =
                line.substr(sp + 1, next == std::u16string_view::npos ? std::u16string_view::npos
                                                                      : next - sp - 1);
            // Never fold before the first character: a line that begins with a space
            // would otherwise leave an empty line, which ends a header block.
            if (!current.empty() && current.size() + piece.size() + 1 > 75) {
                out += current;
                out += u"\r\n ";
                current = piece;
            } else {
                current.push_back(u' ');
                current += piece;
            }
            sp = next;
        }
        out += current;
    };
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            // Text after the last line break is folded and left without one.
            foldLine(block.substr(start));
            break;
        }
        foldLine(block.substr(start, end - start));
        out += u"\r\n";
        start = end + 2;
    }
}

std::u16string EncodeBase64(const std::uint8_t* bytes, std::size_t count) {
    std::u16string out;
    reserveLarge(out, base64Length(count));
    appendBase64(out, bytes, count);
    return out;
}

std::u16string Base64Char(std::int32_t value) {
    if (value < 0 || value > 63) return {};
    return std::u16string(1, kBase64Alphabet[value]);
}

namespace {

constexpr std::size_t kPiece = 32766;  // a multiple of 3: padding only at the very end

// The file's size, then its pieces of kPiece bytes, to the callbacks (file_pieces.h);
// a result too large for the memory is a failure like a read error.
template <typename OnSize, typename OnPiece>
ReadResult readPieces(const std::u16string& path, OnSize onSize, OnPiece onPiece) {
    try {
        return readFilePieces(path, kPiece, onSize, onPiece);
    } catch (const std::bad_alloc&) {
        return ReadResult::Failed;
    } catch (const std::length_error&) {
        return ReadResult::Failed;
    }
}

}  // namespace

std::u16string EncodeFileBase64(const std::u16string& path, bool* ok) {
    std::u16string out;
    bool read = ReadResult::Read ==
                readPieces(
                    path, [&](std::uint64_t size) { reserveLarge(out, base64Length(size)); },
                    [&](const std::uint8_t* bytes, std::size_t count) {
                        // Straight into the result: nothing but the piece is held besides it.
                        std::size_t at = out.size();
                        out.resize(at + base64Length(count));
                        encodeBase64Into(bytes, count, out.data() + at);
                    });
    if (ok) *ok = read;
    if (!read) return {};
    return out;
}

std::size_t Base64LinesLength(std::uint64_t size, std::size_t lineLength) {
    std::size_t chars = base64Length(size);
    return chars + (chars + lineLength - 1) / lineLength * 2;
}

bool AppendFileBase64Lines(const std::u16string& path, std::u16string& out, std::size_t lineLength,
                           bool* changed) {
    if (changed) *changed = false;
    if (lineLength == 0) return false;
    std::size_t start = out.size();
    std::size_t column = 0;
    std::u16string chars;
    const ReadResult result = readPieces(
        path,
        [&](std::uint64_t size) { reserveLarge(out, start + Base64LinesLength(size, lineLength)); },
        [&](const std::uint8_t* bytes, std::size_t count) {
            const std::size_t n = base64Length(count);
            chars.resize(n);
            encodeBase64Into(bytes, count, chars.data());
            // The piece's lines are written in place: `out` grows once per piece by the
            // characters and the line ends that this piece completes.
            const std::size_t at = out.size();
            out.resize(at + n + (column + n) / lineLength * 2);
            char16_t* o = out.data() + at;
            const char16_t* c = chars.data();
            for (std::size_t rest = n; rest > 0;) {
                const std::size_t take = std::min(rest, lineLength - column);
                std::memcpy(o, c, take * sizeof(char16_t));
                o += take;
                c += take;
                rest -= take;
                column += take;
                if (column == lineLength) {
                    *o++ = u'\r';
                    *o++ = u'\n';
                    column = 0;
                }
            }
        });
    if (result != ReadResult::Read) {
        if (changed) *changed = result == ReadResult::Changed;
        out.resize(start);
        return false;
    }
    if (column) out += u"\r\n";
    return true;
}

void AppendBase64LineBytes(const std::uint8_t* bytes, std::size_t count, std::string& out) {
    constexpr std::size_t kLineBytes = 57;  // 76 characters
    const std::size_t lines = (count + kLineBytes - 1) / kLineBytes;
    const std::size_t at = out.size();
    out.resize(at + (count + 2) / 3 * 4 + lines * 2);
    char* o = out.data() + at;
    const std::uint16_t* pairs = kBase64BytePairs.pair.data();
    for (std::size_t done = 0; done < count; done += kLineBytes) {
        const std::size_t n = std::min(kLineBytes, count - done);
        const std::uint8_t* in = bytes + done;
        const std::size_t whole = n / 3 * 3;
        for (std::size_t i = 0; i < whole; i += 3) {
            const std::uint32_t v =
                (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
            const std::uint16_t q[2] = {pairs[v >> 12], pairs[v & 0xFFF]};
            std::memcpy(o, q, sizeof q);
            o += 4;
        }
        if (n - whole == 1) {
            const std::uint8_t b1 = in[whole];
            *o++ = static_cast<char>(kBase64Alphabet[b1 >> 2]);
            *o++ = static_cast<char>(kBase64Alphabet[(b1 & 3) << 4]);
            *o++ = '=';
            *o++ = '=';
        } else if (n - whole == 2) {
            const std::uint8_t b1 = in[whole], b2 = in[whole + 1];
            *o++ = static_cast<char>(kBase64Alphabet[b1 >> 2]);
            *o++ = static_cast<char>(kBase64Alphabet[((b1 & 3) << 4) | (b2 >> 4)]);
            *o++ = static_cast<char>(kBase64Alphabet[(b2 & 15) << 2]);
            *o++ = '=';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
}

}  // namespace hikyaku
