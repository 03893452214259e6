// SPDX-License-Identifier: MIT
#pragma once
// Reading a request text as a number, the way the component's flag, port and watchdog
// texts are read: optional spaces, an optional sign, decimal digits with an optional
// fraction and exponent, optional spaces. "01", "1.0" and " 30 " are numbers; "", "1x",
// "0x1E" are not.

#include <cstdint>
#include <optional>
#include <string_view>

namespace hikyaku {

std::optional<double> ReadNumber(std::u16string_view text);

// The number rounded to a whole number, halves to even (2.5 gives 2, 3.5 gives 4).
// Empty when the text is not a number or the result does not fit 64 bits.
std::optional<std::int64_t> ReadWholeNumber(std::u16string_view text);

}  // namespace hikyaku
