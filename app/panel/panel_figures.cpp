// SPDX-License-Identifier: MIT
#include "app/panel/panel_figures.h"

#include <limits>

namespace tansaku::panel {
namespace {

// Reads numbers back out of the panel's label texts. FiguresOf hands each text to the parser for
// its form (KB, pair, uptime, percent or plain count), and every one of them leaves the digits to
// GroupedFigure. A text that does not match gives an empty optional, which times passes on, so one
// unreadable label costs its own figures and no others.
constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();

// The check comes before the product, which would otherwise wrap silently. With factor 1024 the
// largest value let through is 18,014,398,509,481,983. The factor must not be 0, since it divides.
std::optional<std::uint64_t> times(std::optional<std::uint64_t> value, std::uint64_t factor) {
    if (!value || *value > Max / factor) return std::nullopt;
    return *value * factor;
}

// "16,314,532KB" (the text must end with the unit).
std::optional<std::uint64_t> kbBytes(std::u16string_view text) {
    if (!text.ends_with(u"KB")) return std::nullopt;
    return times(GroupedFigure(text.substr(0, text.size() - 2)), 1024);
}

// "1,024KB(利用可能)/2,048KB(全体)": the available and the total figure.
struct AvailableOfTotal {
    std::optional<std::uint64_t> available, total;
};
AvailableOfTotal availableOfTotal(std::u16string_view text) {
    constexpr std::u16string_view Available = u"(利用可能)/", Total = u"(全体)";
    const std::size_t middle = text.find(Available);
    if (middle == std::u16string_view::npos || !text.ends_with(Total)) return {};
    const std::size_t second = middle + Available.size();
    // The length below is an unsigned subtraction; this keeps it from going under zero.
    if (second + Total.size() > text.size()) return {};
    // Each half is read on its own, so one may be empty while the other holds.
    // "1,024KB(利用可能)/2,048KB(全体)" gives 1,048,576 and 2,097,152.
    return {kbBytes(text.substr(0, middle)),
            kbBytes(text.substr(second, text.size() - Total.size() - second))};
}

// "1日2時3分4秒".
std::optional<std::uint64_t> uptimeSeconds(std::u16string_view text) {
    constexpr char16_t Units[] = {u'日', u'時', u'分', u'秒'};
    constexpr std::uint64_t Seconds[] = {86'400, 3'600, 60, 1};
    std::uint64_t total = 0;
    // The units are taken from the front in this order and cut off with their number, so all four
    // must be there. "1日2時3分4秒" adds up as 86,400 + 7,200 + 180 + 4 = 93,784.
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = text.find(Units[i]);
        if (end == std::u16string_view::npos) return std::nullopt;
        const std::optional<std::uint64_t> part =
            times(GroupedFigure(text.substr(0, end)), Seconds[i]);
        if (!part || *part > Max - total) return std::nullopt;
        total += *part;
        text.remove_prefix(end + 1);
    }
    // Text after the seconds makes the whole uptime unreadable.
    if (!text.empty()) return std::nullopt;
    return total;
}

// "37 %".
std::optional<std::uint64_t> percent(std::u16string_view text) {
    if (!text.ends_with(u" %")) return std::nullopt;
    return GroupedFigure(text.substr(0, text.size() - 2));
}

}  // namespace

std::optional<std::uint64_t> GroupedFigure(std::u16string_view text) {
    if (text.empty() || text.front() == u',' || text.back() == u',') return std::nullopt;
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        if (c == u',') continue;
        if (c < u'0' || c > u'9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
        // Tests value * 10 + digit against Max without computing it: after
        // 1,844,674,407,370,955,161 a 5 still fits, a 6 does not.
        if (value > (Max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

PanelFigures FiguresOf(const PanelTexts& texts) {
    PanelFigures figures;
    figures.TotalPhysBytes = kbBytes(texts[Label::TotalPhys]);
    const AvailableOfTotal phys = availableOfTotal(texts[Label::AvailPhys]);
    figures.AvailPhysBytes = phys.available;
    // The total line and the available line name the same total; the total line wins,
    // the other stands in when a report lacks it.
    if (!figures.TotalPhysBytes) figures.TotalPhysBytes = phys.total;
    const AvailableOfTotal page = availableOfTotal(texts[Label::AvailPageFile]);
    figures.AvailPageFileBytes = page.available;
    figures.TotalPageFileBytes = page.total;
    const AvailableOfTotal virt = availableOfTotal(texts[Label::AvailVirtual]);
    figures.AvailVirtualBytes = virt.available;
    figures.TotalVirtualBytes = virt.total;
    figures.MemoryLoadPercent = percent(texts[Label::MemoryLoad]);
    figures.ProcessorCount = GroupedFigure(texts[Label::Processors]);
    figures.UptimeSeconds = uptimeSeconds(texts[Label::TickCount]);
    return figures;
}

}  // namespace tansaku::panel
