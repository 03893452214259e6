#include "probes/name_buffers.h"

#include "probes/probe_text.h"

namespace tansaku::probes {

namespace {
// Blanks go before the cut, so only those after the platform's NUL are removed.
std::u16string bufferAnswer(std::string_view buffer) {
    const std::u16string whole = ansiField(buffer.data(), buffer.size());
    return trimNull(trimTrailingBlanks(whole));
}

std::u16string bufferAnswer(const NameBuffer& buffer) {
    return bufferAnswer(std::string_view(buffer.data(), buffer.size()));
}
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

std::u16string nameText(int returned, const NameBuffer& buffer) {
    if (returned <= 0) return {};
    return bufferAnswer(buffer);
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
