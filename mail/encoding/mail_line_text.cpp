// SPDX-License-Identifier: MIT
#include "mail/encoding/mail_line_text.h"

#include <cstdint>
#include <optional>

#include "base/text/cp932.h"

namespace hikyaku {

namespace {

// Scans a line from left to right for encoded words and builds its UTF-16 text stretch by stretch.
// Plain stretches and decoded word payloads each go through decodeJis separately, so a double-byte
// run left open in one does not affect the next. decodeJis rewrites JIS pairs as Shift-JIS and
// copies other bytes, which lets a single cp932 decode handle both forms.
constexpr char Esc = '\x1B';

// JIS X 0208 row and cell (0x21-0x7E each) to their Shift-JIS bytes.
void jisToSjis(std::uint8_t row, std::uint8_t cell, std::string& out) {
    // Two JIS rows share one lead byte: row 0x24, cell 0x22 gives lead 0x82 and trail 0xA0. Leads
    // past 0x9F jump to 0xE0, over the single-byte katakana range.
    std::uint8_t lead = static_cast<std::uint8_t>((row - 0x21) / 2 + 0x81);
    if (lead > 0x9F) lead = static_cast<std::uint8_t>(lead + 0x40);
    std::uint8_t trail;
    if (row & 1) {
        trail = static_cast<std::uint8_t>(cell + 0x1F);
        // Shift-JIS has no trail 0x7F, so cell 0x60 becomes 0x80.
        if (trail >= 0x7F) ++trail;
    } else {
        trail = static_cast<std::uint8_t>(cell + 0x7E);
    }
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

// ISO-2022-JP bytes to text: double-byte runs through their Shift-JIS form.
std::u16string decodeJis(std::string_view bytes) {
    std::string sjis;
    sjis.reserve(bytes.size());
    bool kanji = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == Esc && i + 2 < bytes.size()) {
            const std::string_view sequence = bytes.substr(i + 1, 2);
            if (sequence == "$B" || sequence == "$@") {
                kanji = true;
                i += 2;
                continue;
            }
            if (sequence == "(B" || sequence == "(J") {
                kanji = false;
                i += 2;
                continue;
            }
        }
        const auto row = static_cast<std::uint8_t>(c);
        // Both bytes must be in range before a pair is taken; otherwise this byte is copied alone
        // and the run stays open.
        if (kanji && row >= 0x21 && row <= 0x7E && i + 1 < bytes.size()) {
            const auto cell = static_cast<std::uint8_t>(bytes[i + 1]);
            if (cell >= 0x21 && cell <= 0x7E) {
                jisToSjis(row, cell, sjis);
                ++i;
                continue;
            }
        }
        if (c == '\r' || c == '\n') kanji = false;  // a line never carries a run over
        sjis += c;
    }
    return cp932::decode(sjis);
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int value = base64Value(c);
        // One foreign character, even a space, rejects the whole word, and the caller then keeps
        // it as plain text.
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        // At most 6 bits stay pending, so each character completes one byte at most. "QUI=" yields
        // "AB" and drops the 2 bits left over.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Only `text` is folded to upper case, so `head` must hold no lower-case letters.
bool startsWithNoCase(std::string_view text, std::string_view head) {
    if (text.size() < head.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != head[i]) return false;
    }
    return true;
}

}  // namespace

std::u16string ReadableMailLine(std::string_view line) {
    constexpr std::string_view WordStart = "=?ISO-2022-JP?B?";
    std::u16string out;
    std::size_t plainFrom = 0;
    std::size_t lastWordEnd = std::string_view::npos;
    std::size_t at = 0;
    while ((at = line.find("=?", at)) != std::string_view::npos) {
        const std::string_view rest = line.substr(at);
        const std::size_t end = startsWithNoCase(rest, WordStart)
                                    ? rest.find("?=", WordStart.size())
                                    : std::string_view::npos;
        const std::optional<std::string> bytes =
            end == std::string_view::npos
                ? std::nullopt
                : decodeBase64(rest.substr(WordStart.size(), end - WordStart.size()));
        if (!bytes) {
            // plainFrom stays put, so the undecoded word remains part of the pending plain
            // stretch.
            at += 2;
            continue;
        }
        // Only spaces between two words: they belong to neither (RFC 2047).
        const std::string_view between = line.substr(plainFrom, at - plainFrom);
        // lastWordEnd starts as npos, which differs from plainFrom, so blanks before the first
        // word are kept.
        if (lastWordEnd != plainFrom || between.find_first_not_of(" \t") != std::string_view::npos)
            out += decodeJis(between);
        out += decodeJis(*bytes);
        // `end` counts from the word's start, not the line's.
        at += end + 2;
        plainFrom = lastWordEnd = at;
    }
    out += decodeJis(line.substr(plainFrom));
    return out;
}

}  // namespace hikyaku
