// SPDX-License-Identifier: MIT
#include "probes/name_buffers.h"

#include <cstring>

#include "probes/probe_text.h"

namespace tansaku::probes {

namespace {
// Blanks go before the cut, so only those after the platform's NUL are removed.
std::u16string bufferAnswer(std::string_view buffer) {
    const std::u16string whole = ansiField(buffer.data(), buffer.size());
    return trimNull(trimTrailingBlanks(whole));
}

// The longest path Win32 knows (32,767 characters), two bytes each in code page 932.
constexpr std::uint32_t kLongestDirectory = 2 * 32767 + 1;
// A path may grow between two calls; a platform that keeps growing it gets no more.
constexpr int kDirectoryTries = 4;
}  // namespace

NameBuffer blankNameBuffer() {
    NameBuffer buffer;
    buffer.fill(' ');
    return buffer;
}

std::u16string directoryText(std::uint32_t returned, std::string_view buffer, char16_t separator) {
    if (returned == 0) return {};
    std::u16string text = bufferAnswer(buffer);
    if (text.empty() || text.back() != separator) text.push_back(separator);
    return text;
}

std::u16string readDirectory(const DirectoryCall& call, char16_t separator) {
    std::string buffer(kNameBufferSize, ' ');
    std::uint32_t returned = call(buffer);
    // The answer fits when it is shorter than the buffer; otherwise the platform named
    // the size it needs (with the NUL) and left the blanks.
    for (int tries = 1;
         returned >= buffer.size() && returned <= kLongestDirectory && tries < kDirectoryTries;
         ++tries) {
        buffer.assign(returned, ' ');
        returned = call(buffer);
    }
    return directoryText(returned, buffer, separator);
}

std::uint32_t putDirectoryAnswer(const std::optional<std::string>& ansi, char* buffer,
                                 std::uint32_t size) {
    if (!ansi || ansi->empty()) return 0;
    if (ansi->size() + 1 > size) return static_cast<std::uint32_t>(ansi->size() + 1);
    std::memcpy(buffer, ansi->data(), ansi->size());
    buffer[ansi->size()] = '\0';
    return static_cast<std::uint32_t>(ansi->size());
}

int putNameAnswer(const std::optional<std::string>& ansi, char* buffer, std::uint32_t* size) {
    if (!ansi || size == nullptr) return 0;
    if (ansi->size() + 1 > *size) {
        *size = static_cast<std::uint32_t>(ansi->size() + 1);
        return 0;
    }
    std::memcpy(buffer, ansi->data(), ansi->size());
    buffer[ansi->size()] = '\0';
    *size = static_cast<std::uint32_t>(ansi->size());
    return 1;
}

std::u16string nameText(int returned, const NameBuffer& buffer) {
    if (returned <= 0) return {};
    return bufferAnswer(std::string_view(buffer.data(), buffer.size()));
}

std::u16string serialNumberText(int returned, std::uint32_t serial) {
    if (returned == 0) return u"0000-0000";
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text(9, u'-');
    for (int i = 0; i < 8; ++i) {
        const auto nibble = (serial >> (28 - 4 * i)) & 0xF;
        text[i < 4 ? i : i + 1] = kDigits[nibble];
    }
    return text;
}

std::u16string volumeLabelText(const std::optional<std::u16string>& entry) {
    if (!entry) return {};
    std::u16string label = trimNull(*entry);
    return label.empty() ? std::u16string(u"NoName") : label;
}

}  // namespace tansaku::probes
