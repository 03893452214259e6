// SPDX-License-Identifier: MIT
#pragma once
// Reading the small text files of /proc, /sys and /etc.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tansaku::probes::linuxfs {

// The whole file (or its first `limit` bytes), or nullopt when it cannot be read. Files of
// /proc and /sys report a size of 0 or 4096, so the file is read until its end.
std::optional<std::string> readFile(const std::string& path, std::size_t limit = 16u << 20);

bool pathExists(const std::string& path);

// The first line without its line end, or nullopt.
std::optional<std::string> readFirstLine(const std::string& path);

// Lines of a text, without line ends.
std::vector<std::string_view> splitLines(std::string_view text);

std::string_view trimSpace(std::string_view text);

// A decimal unsigned number filling the whole (trimmed) text.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, int base = 10);

// The value of "key<sep>value" lines: the first line whose key matches, value trimmed
// and with one pair of surrounding quotes removed.
std::optional<std::string> keyValue(std::string_view text, std::string_view key, char separator);

// Linux text (UTF-8) to the platform's ANSI bytes (code page 932) and back.
std::string linuxTextToAnsi(std::string_view utf8);
std::string ansiToLinuxText(std::string_view ansi);
std::u16string linuxTextToUtf16(std::string_view utf8);

// Copy a text into a fixed ANSI field, cut so that its NUL still fits.
template <std::size_t N>
void copyField(std::array<char, N>& field, std::string_view ansi) {
    field.fill('\0');
    const std::size_t n = ansi.size() < N ? ansi.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i) field[i] = ansi[i];
}

}  // namespace tansaku::probes::linuxfs
