// SPDX-License-Identifier: MIT
#include "probes/linux/file_text.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <charconv>

#include "base/text/cp932.h"

namespace tansaku::probes::linuxfs {

// Reads whole system files into strings, picks lines, numbers and key-value pairs out of them, and
// converts between UTF-8, UTF-16 and code page 932. A failed read is an empty optional, while an
// empty file is an empty string. splitLines and trimSpace return views into the caller's text,
// which must outlive them; keyValue and readFirstLine return strings of their own.
std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    while (text.size() < limit) {
        // Asking for no more than what is left keeps the text within the limit.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        // On a real error the part already read is dropped, so callers do not parse half a file.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// access follows links, so a dangling link counts as missing. Existence does not mean the file can
// be read.
bool pathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::optional<std::string> readFirstLine(const std::string& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    const auto end = text->find('\n');
    if (end != std::string::npos) text->resize(end);
    return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final line end adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimSpace(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text, int base) {
    text = trimSpace(text);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end check rejects trailing text such as "12 kB"; a value too large for 64 bits sets the
    // error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> keyValue(std::string_view text, std::string_view key, char separator) {
    for (std::string_view line : splitLines(text)) {
        const auto at = line.find(separator);
        if (at == std::string_view::npos) continue;
        if (trimSpace(line.substr(0, at)) != key) continue;
        std::string_view value = trimSpace(line.substr(at + 1));
        // The size test keeps a lone quote from being taken as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

std::u16string linuxTextToUtf16(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string linuxTextToAnsi(std::string_view utf8) {
    return hikyaku::cp932::encode(linuxTextToUtf16(utf8));
}

std::string ansiToLinuxText(std::string_view ansi) {
    return QString::fromStdU16String(hikyaku::cp932::decode(ansi)).toStdString();
}

}  // namespace tansaku::probes::linuxfs
