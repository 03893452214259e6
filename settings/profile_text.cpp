// SPDX-License-Identifier: MIT
#include "settings/profile_text.h"

#include <algorithm>
#include <vector>

namespace tansaku::profile {

namespace {

struct Line {
    std::size_t start = 0;  // offset of the line in the file
    std::string_view content;
    std::string_view ending;  // "\r\n", "\n", "\r" or "" (last line without one)
};

// A line's text as a C string sees it: up to its first NUL.
std::string_view textOf(std::string_view content) { return content.substr(0, content.find('\0')); }

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t at = file.starts_with(Utf8ByteOrderMark) ? Utf8ByteOrderMark.size() : 0;
    while (at < file.size()) {
        const std::size_t end = file.find_first_of("\r\n", at);
        Line line;
        line.start = at;
        if (end == std::string_view::npos) {
            line.content = file.substr(at);
            at = file.size();
        } else {
            line.content = file.substr(at, end - at);
            const std::size_t endLength =
                file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n' ? 2 : 1;
            line.ending = file.substr(end, endLength);
            at = end + endLength;
        }
        lines.push_back(line);
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks and tabs are never the second byte of a double-byte character, so trimming them
// byte by byte is safe.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// In code page 932 the second byte of a double-byte character can look like ASCII ("]",
// a letter); in UTF-8 no byte of a longer character is below 0x80, so those are stepped
// over one byte at a time.
bool startsDoubleByte(char c, Encoding encoding) {
    return encoding == Encoding::Cp932 && isLeadByte(static_cast<unsigned char>(c));
}

// Character by character: ASCII letters without regard to case, double-byte characters
// exactly (their second byte may look like a letter).
bool sameName(std::string_view a, std::string_view b, Encoding encoding) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (startsDoubleByte(a[i], encoding) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

// The name of a section heading "[name]" (trimmed), or nothing for another line. "]" can
// be the second byte of a double-byte character, so it is looked for character by
// character; a heading without "]" names the rest of its line.
std::optional<std::string_view> sectionName(std::string_view content, Encoding encoding) {
    const std::string_view text = trimmed(textOf(content));
    if (text.empty() || text.front() != '[') return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && text[i] != ']') i += startsDoubleByte(text[i], encoding) ? 2 : 1;
    return trimmed(text.substr(1, (i < text.size() ? i : text.size()) - 1));
}

// A key line "key=value": the key (trimmed) and where its value starts in the line.
struct KeyLine {
    std::string_view key;
    std::size_t valueStart;
};
std::optional<KeyLine> keyLine(std::string_view content, Encoding encoding) {
    if (sectionName(content, encoding)) return std::nullopt;
    // "=" (0x3D) is never the second byte of a double-byte character.
    const std::string_view text = textOf(content);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{trimmed(text.substr(0, equals)), equals + 1};
}

// Where a section's lines are: its heading and the lines up to the next heading.
struct SectionSpan {
    std::size_t heading;
    std::size_t end;  // one past its last line
};
std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section,
                                       Encoding encoding) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].content, encoding);
        if (!name || !sameName(*name, section, encoding)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].content, encoding)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key, Encoding encoding) {
    for (std::size_t i = span.heading + 1; i < span.end; ++i) {
        const auto parsed = keyLine(lines[i].content, encoding);
        if (parsed && sameName(parsed->key, key, encoding)) return i;
    }
    return std::nullopt;
}

// Whether `bytes` is UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string oneLine(std::string_view value) {
    std::string text(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

Encoding fileEncoding(std::string_view file) {
    if (file.starts_with(Utf8ByteOrderMark)) return Encoding::Utf8;
    const bool ascii = std::all_of(file.begin(), file.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && isUtf8(file) ? Encoding::Utf8 : Encoding::Cp932;
}

bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::optional<std::string> findProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key, Encoding encoding) {
    const auto lines = splitLines(file);
    const auto span = findSection(lines, section, encoding);
    if (!span) return std::nullopt;
    const auto index = findKey(lines, *span, key, encoding);
    if (!index) return std::nullopt;
    const std::string_view text = textOf(lines[*index].content);
    return std::string(text.substr(keyLine(text, encoding)->valueStart));
}

std::string profileValueText(std::string_view raw) {
    std::string_view text = trimmed(textOf(raw));
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '"' || text.front() == '\'')) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

std::string profileValueAsRead(std::string_view raw, std::size_t limit) {
    const std::string value = profileValueText(raw);
    const std::string_view text = value;
    std::size_t cut = 0;
    while (cut < text.size()) {
        const std::size_t width = isLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
        if (cut + width > limit) break;
        cut += width;
    }
    return std::string(text.substr(0, cut < text.size() ? cut : text.size()));
}

std::string withProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value, Encoding encoding) {
    const auto lines = splitLines(file);
    std::string_view ending = "\r\n";
    for (const Line& line : lines) {
        if (!line.ending.empty()) {
            ending = line.ending;
            break;
        }
    }
    const std::string keyText = std::string(key) + "=" + oneLine(value);

    std::string result;
    const auto span = findSection(lines, section, encoding);
    if (!span) {
        result.assign(file);
        if (!lines.empty() && lines.back().ending.empty()) result += ending;
        result += "[" + std::string(section) + "]";
        result += ending;
        result += keyText;
        result += ending;
        return result;
    }

    if (const auto index = findKey(lines, *span, key, encoding)) {
        // Replaced in its line: the key as the file spells it, its "=" and the blanks
        // after it stay, the new value follows (and takes the place of anything after a
        // NUL, which no reader saw).
        const Line& line = lines[*index];
        std::size_t valueAt = keyLine(line.content, encoding)->valueStart;
        while (valueAt < line.content.size() && isBlank(line.content[valueAt])) ++valueAt;
        valueAt += line.start;
        result.assign(file.substr(0, valueAt));
        result += oneLine(value);
        result += file.substr(line.start + line.content.size());
        return result;
    }

    std::size_t after = span->heading;
    for (std::size_t i = span->heading + 1; i < span->end; ++i) {
        if (!trimmed(textOf(lines[i].content)).empty()) after = i;
    }
    const Line& anchor = lines[after];
    const std::size_t insertAt = anchor.start + anchor.content.size() + anchor.ending.size();
    result.assign(file.substr(0, insertAt));
    if (anchor.ending.empty()) result += ending;
    result += keyText;
    result += ending;
    result += file.substr(insertAt);
    return result;
}

}  // namespace tansaku::profile
