// SPDX-License-Identifier: MIT
#pragma once
// The number and text forms of the main window's value labels (and so of the mailed
// report). Pure: numbers in, display text out.
//
//   KbFigure       a byte count in KB, rounded half away from zero, grouped "#,##0"
//   GroupedNumber  a count with its digits grouped in threes by ","
//   UptimeText     milliseconds as "1日2時3分4秒"
//   TrimMailField  a mail field without the blanks around it

#include <cstdint>
#include <string>
#include <string_view>

namespace tansaku::panel {

std::u16string GroupedNumber(std::uint64_t value);

// Counts arrive as unsigned 64-bit numbers, so every figure is whole and never negative.
std::u16string KbFigure(std::uint64_t bytes);

std::u16string UptimeText(std::uint64_t milliseconds);

// Removes the spaces at both ends: U+0020 and the ideographic space U+3000, which a
// Japanese input method types for the space bar and which no server name, port,
// address or subject wants at its ends. Spaces inside the text stay.
std::u16string TrimMailField(std::u16string_view text);

}  // namespace tansaku::panel
