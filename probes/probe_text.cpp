// SPDX-License-Identifier: MIT
#include "probes/probe_text.h"

#include "base/text/cp932.h"

namespace tansaku::probes {

// Writes integers as decimal UTF-16 text and turns fixed ANSI fields into text. ansiField decodes
// the whole field, so a caller that wants just the answer passes the result on to trimNull, with
// trimTrailingBlanks before it when the field was padded with blanks.
std::u16string decimalUnsigned(std::uint64_t value) {
    char16_t digits[24];
    std::size_t n = 0;
    // The body runs before the test so that 0 gives "0". The digits come out last first: 305 is
    // stored as 5, 0, 3 and read back from the end. The largest value has 20 digits, which the 24
    // places hold.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::u16string text;
    text.reserve(n);
    while (n > 0) text.push_back(digits[--n]);
    return text;
}

std::u16string decimal(std::int64_t value) {
    if (value >= 0) return decimalUnsigned(static_cast<std::uint64_t>(value));
    // Negate in unsigned arithmetic so that the smallest value survives.
    return u"-" + decimalUnsigned(~static_cast<std::uint64_t>(value) + 1);
}

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string ansiField(const char* bytes, std::size_t size) {
    return hikyaku::cp932::decode(std::string_view(bytes, size));
}

// Without a NUL, find gives npos and substr takes the whole text.
std::u16string trimNull(std::u16string_view text) {
    return std::u16string(text.substr(0, text.find(u'\0')));
}

// The result is a view into the caller's text and must not outlive it.
std::u16string_view trimTrailingBlanks(std::u16string_view text) {
    const auto last = text.find_last_not_of(u' ');
    return last == std::u16string_view::npos ? std::u16string_view{} : text.substr(0, last + 1);
}

}  // namespace tansaku::probes
