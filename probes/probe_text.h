// SPDX-License-Identifier: MIT
#pragma once
// Small text helpers shared by the probe cores: plain decimal numbers and ANSI fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tansaku::probes {

// An integer in plain decimal, with a leading "-" when negative.
std::u16string decimal(std::int64_t value);
std::u16string decimalUnsigned(std::uint64_t value);

// A text of ASCII characters (literals and numbers built here) as UTF-16.
std::u16string ascii(std::string_view text);

// A whole fixed ANSI field as text, NUL characters included.
std::u16string ansiField(const char* bytes, std::size_t size);

// The characters before the first NUL; the whole text when there is none.
std::u16string trimNull(std::u16string_view text);

// The text without its trailing blanks (U+0020 only).
std::u16string_view trimTrailingBlanks(std::u16string_view text);

}  // namespace tansaku::probes
