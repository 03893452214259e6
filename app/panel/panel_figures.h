// SPDX-License-Identifier: MIT
#pragma once
// The figures behind the panel's texts, for inventories that sort and add up: read back
// from the label texts themselves, so the JSON form and a report read back from a mail
// give the same numbers. Pure: texts in, numbers out.
//
//   PanelFigures   memory in bytes, processors, uptime in seconds, memory load in percent
//   FiguresOf      the figures of a set of label texts; a text without its figure (the
//                  probe failed, or an older report) gives an empty optional

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/panel/panel_labels.h"

namespace tansaku::panel {

struct PanelFigures {
    // The window shows memory in whole KB, so these are that figure times 1024.
    std::optional<std::uint64_t> TotalPhysBytes, AvailPhysBytes;
    std::optional<std::uint64_t> TotalPageFileBytes, AvailPageFileBytes;
    std::optional<std::uint64_t> TotalVirtualBytes, AvailVirtualBytes;
    std::optional<std::uint64_t> MemoryLoadPercent;
    std::optional<std::uint64_t> ProcessorCount;
    std::optional<std::uint64_t> UptimeSeconds;  // whole seconds, as the window shows
};

PanelFigures FiguresOf(const PanelTexts& texts);

// One figure of the panel: its JSON key and where PanelFigures holds it, in key order.
struct FigureField {
    std::u16string_view key;
    std::optional<std::uint64_t> PanelFigures::*member;
};
inline constexpr FigureField FigureFields[] = {
    {u"TotalPhysBytes", &PanelFigures::TotalPhysBytes},
    {u"AvailPhysBytes", &PanelFigures::AvailPhysBytes},
    {u"TotalPageFileBytes", &PanelFigures::TotalPageFileBytes},
    {u"AvailPageFileBytes", &PanelFigures::AvailPageFileBytes},
    {u"TotalVirtualBytes", &PanelFigures::TotalVirtualBytes},
    {u"AvailVirtualBytes", &PanelFigures::AvailVirtualBytes},
    {u"MemoryLoadPercent", &PanelFigures::MemoryLoadPercent},
    {u"ProcessorCount", &PanelFigures::ProcessorCount},
    {u"UptimeSeconds", &PanelFigures::UptimeSeconds},
};

// A whole number written with or without "," between groups of three ("16,314,532"),
// the whole text and nothing else; empty when it is none or does not fit in 64 bits.
std::optional<std::uint64_t> GroupedFigure(std::u16string_view text);

}  // namespace tansaku::panel
