// SPDX-License-Identifier: MIT
#include "app/panel/panel_format.h"

#include <algorithm>

namespace tansaku::panel {

// Turns numbers into the panel's display text and strips blanks from mail fields. KbFigure and
// UptimeText do the division and leave the digits to GroupedNumber; TrimMailField stands apart.
std::u16string GroupedNumber(std::uint64_t value) {
    std::u16string digits;
    int inGroup = 0;
    // Digits come out lowest first, hence the reverse at the end; the do loop makes 0 come out as
    // "0".
    do {
        // The comma waits for a further digit, so 123456 gives "123,456" with none in front.
        if (inGroup == 3) {
            digits.push_back(u',');
            inGroup = 0;
        }
        digits.push_back(static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
        ++inGroup;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::u16string KbFigure(std::uint64_t bytes) {
    // x / 1024 rounded, a half going up; written without overflow for the largest count.
    const std::uint64_t kb = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
    return GroupedNumber(kb);
}

// 93,784,999 gives "1日2時3分4秒": what is left below a second is dropped.
std::u16string UptimeText(std::uint64_t milliseconds) {
    constexpr std::uint64_t Day = 86'400'000, Hour = 3'600'000, Minute = 60'000, Second = 1'000;
    const std::uint64_t days = milliseconds / Day;
    const std::uint64_t rest = milliseconds % Day;
    return GroupedNumber(days) + u"日" + GroupedNumber(rest / Hour) + u"時" +
           GroupedNumber(rest % Hour / Minute) + u"分" + GroupedNumber(rest % Minute / Second) +
           u"秒";
}

std::u16string TrimMailField(std::u16string_view text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    // An all-blank text ends with begin equal to end and gives an empty string.
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

}  // namespace tansaku::panel
