#include "settings/profile_text.h"

#include <vector>

namespace tansaku::profile {

namespace {

struct Line {
    std::size_t start = 0;  // offset of the line in the file
    std::string_view content;
    std::string_view ending;  // "\r\n", "\n", "\r" or "" (last line without one)
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t at = 0;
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

// Character by character: ASCII letters without regard to case, double-byte characters
// exactly (their second byte may look like a letter).
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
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
std::optional<std::string_view> sectionName(std::string_view content) {
    const std::string_view text = trimmed(content);
    if (text.empty() || text.front() != '[') return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && text[i] != ']') {
        i += isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return trimmed(text.substr(1, (i < text.size() ? i : text.size()) - 1));
}

// A key line "key=value": the key (trimmed) and where its value starts in the line.
struct KeyLine {
    std::string_view key;
    std::size_t valueStart;
};
std::optional<KeyLine> keyLine(std::string_view content) {
    if (sectionName(content)) return std::nullopt;
    // "=" (0x3D) is never the second byte of a double-byte character.
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{trimmed(content.substr(0, equals)), equals + 1};
}

// Where a section's lines are: its heading and the lines up to the next heading.
struct SectionSpan {
    std::size_t heading;
    std::size_t end;  // one past its last line
};
std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].content);
        if (!name || !sameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].content)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key) {
    for (std::size_t i = span.heading + 1; i < span.end; ++i) {
        const auto parsed = keyLine(lines[i].content);
        if (parsed && sameName(parsed->key, key)) return i;
    }
    return std::nullopt;
}

std::string oneLine(std::string_view value) {
    std::string text(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::optional<std::string> findProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key) {
    const auto lines = splitLines(file);
    const auto span = findSection(lines, section);
    if (!span) return std::nullopt;
    const auto index = findKey(lines, *span, key);
    if (!index) return std::nullopt;
    const auto& content = lines[*index].content;
    return std::string(content.substr(keyLine(content)->valueStart));
}

std::string profileValueAsRead(std::string_view raw, std::size_t limit) {
    std::string_view text = trimmed(raw);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    std::size_t cut = 0;
    while (cut < text.size()) {
        const std::size_t width = isLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
        if (cut + width > limit) break;
        cut += width;
    }
    return std::string(text.substr(0, cut < text.size() ? cut : text.size()));
}

std::string withProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value) {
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
    const auto span = findSection(lines, section);
    if (!span) {
        result.assign(file);
        if (!result.empty() && lines.back().ending.empty()) result += ending;
        result += "[" + std::string(section) + "]";
        result += ending;
        result += keyText;
        result += ending;
        return result;
    }

    if (const auto index = findKey(lines, *span, key)) {
        // Replaced in its line: the key as the file spells it, its "=" and the blanks
        // after it stay, the new value follows.
        const Line& line = lines[*index];
        std::size_t valueAt = keyLine(line.content)->valueStart;
        while (valueAt < line.content.size() && isBlank(line.content[valueAt])) ++valueAt;
        valueAt += line.start;
        result.assign(file.substr(0, valueAt));
        result += oneLine(value);
        result += file.substr(line.start + line.content.size());
        return result;
    }

    std::size_t after = span->heading;
    for (std::size_t i = span->heading + 1; i < span->end; ++i) {
        if (!trimmed(lines[i].content).empty()) after = i;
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
