// SPDX-License-Identifier: MIT
#include "probes/hardware_texts.h"

#include <array>
#include <utility>

#include "probes/probe_text.h"

namespace tansaku::probes {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> x86Makers = {{
    {"GenuineIntel", "Intel"},
    {"AuthenticAMD", "AMD"},
    {"HygonGenuine", "Hygon"},
    {"CentaurHauls", "Centaur"},
    {"Shanghai", "Zhaoxin"},  // "  Shanghai  " with its blanks
    {"CyrixInstead", "Cyrix"},
    {"GenuineTMx86", "Transmeta"},
    {"Geode by NSC", "NSC"},
    {"VIA VIA VIA", "VIA"},
    {"Vortex86 SoC", "Vortex86"},
}};

}  // namespace

// Turns numbers the platform reports into display texts, partly by fixed tables and partly by
// joining decimal figures with words. The tables treat an unlisted number differently: the
// keyboard gives empty text, the processor type gives no value, and the level falls back to a
// name. The revision text relies on the two byte helpers to split its 16-bit word.
std::u16string keyboardTypeText(int type) {
    switch (type) {
        case 0:
            return u"その他のキーボード";
        case 1:
            return u"IBM PC/XTまたは互換(83)キーボード";
        case 2:
            return u"Olivetti ICO(102)キーボード";
        case 3:
            return u"IBM PC/AT(84)キーボード";
        case 4:
            return u"IBM 拡張(101 or 102)キーボード";
        case 5:
            return u"Nokia 1050キーボード";
        case 6:
            return u"Nokia 9140キーボード";
        case 7:
            return u"日本語(106 or 109)キーボード";
        default:
            return {};
    }
}

std::optional<std::u16string> processorTypeText(std::uint32_t type) {
    switch (type) {
        case 386:
            return u"386";
        case 486:
            return u"486";
        case 586:
            return u"Pentium";
        case 4000:
            return u"MIPS 4000";
        case 21064:
            return u"Alpha";
        default:
            return std::nullopt;
    }
}

std::u16string processorLevelText(std::uint16_t level) {
    switch (level) {
        case 3:
            return u"Intel 80386";
        case 4:
            return u"Intel 80486";
        case 5:
            return u"Intel Pentium";
        case 6:
            return u"Intel Pentium Pro or Pentium II/III";
        default:
            return u"Intel Pentium 4";
    }
}

// The blank comes with the vendor, so a text without one does not start with a space.
std::u16string processorFamilyText(const std::u16string& vendor, std::uint32_t family) {
    std::u16string text = vendor.empty() ? u"" : vendor + u" ";
    text += u"Family ";
    for (char c : std::to_string(family)) text.push_back(static_cast<char16_t>(c));
    return text;
}

std::string x86MakerName(std::string_view vendorId) {
    const std::size_t first = vendorId.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    vendorId = vendorId.substr(first, vendorId.find_last_not_of(" \t") - first + 1);
    for (const auto& [id, maker] : x86Makers) {
        if (id == vendorId) return std::string(maker);
    }
    return std::string(vendorId);
}

// A negative value is split by its bit pattern: -2 is 0xFFFE, which gives 255 here and 254 from
// loByte.
std::uint8_t hiByte(std::int16_t wParam) {
    return static_cast<std::uint8_t>((static_cast<std::uint16_t>(wParam) >> 8) & 0xFF);
}

std::uint8_t loByte(std::int16_t wParam) {
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(wParam) & 0xFF);
}

std::u16string processorRevisionText(std::uint16_t level, std::uint16_t revision) {
    // The cast only suits the helpers' signed parameter and keeps the bits, so 0x9E0A still reads
    // Model 158 Stepping 10.
    const auto r = static_cast<std::int16_t>(revision);
    return u"x86 Family " + decimal(level) + u" Model " + decimal(hiByte(r)) + u" Stepping " +
           decimal(loByte(r));
}

std::u16string resolutionText(int width, int height) {
    return decimal(width) + u"*" + decimal(height);
}

std::u16string processorSpeedText(std::int32_t mhz) {
    if (mhz == 0) return {};
    return decimal(mhz) + u" MHz";
}

}  // namespace tansaku::probes
