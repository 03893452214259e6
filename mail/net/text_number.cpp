// SPDX-License-Identifier: MIT
#include "mail/net/text_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace hikyaku {

namespace {

// Turns UTF-16 text into numbers in two stages. ReadNumber trims spaces and tabs, copies each
// character it accepts into an ASCII string and converts that copy; ReadWholeNumber rounds the
// result and narrows it to 64 bits. Failure at either stage gives an empty optional, never zero.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<double> ReadNumber(std::u16string_view text) {
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && isSpace(text[i])) ++i;
    while (end > i && isSpace(text[end - 1])) --end;
    if (i == end) return std::nullopt;

    // Validate the shape first, then read the plain ASCII copy with from_chars, which
    // knows no locale: under a locale with a decimal comma "3.5" still reads 3.5.
    std::string ascii;
    std::size_t p = i;
    if (text[p] == u'+' || text[p] == u'-') ascii += static_cast<char>(text[p++]);
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." and
    // "+" do not.
    std::size_t digits = 0;
    while (p < end && isDigit(text[p])) ascii += static_cast<char>(text[p++]), ++digits;
    if (p < end && text[p] == u'.') {
        ascii += '.';
        ++p;
        while (p < end && isDigit(text[p])) ascii += static_cast<char>(text[p++]), ++digits;
    }
    // Past this check ascii is not empty, which front() below needs.
    if (digits == 0) return std::nullopt;
    if (p < end && (text[p] == u'e' || text[p] == u'E')) {
        ascii += 'e';
        ++p;
        if (p < end && (text[p] == u'+' || text[p] == u'-')) ascii += static_cast<char>(text[p++]);
        std::size_t expDigits = 0;
        while (p < end && isDigit(text[p])) ascii += static_cast<char>(text[p++]), ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (p != end) return std::nullopt;
    // from_chars takes no sign "+".
    const char* first = ascii.data() + (ascii.front() == '+' ? 1 : 0);
    const char* last = ascii.data() + ascii.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    // A well-formed text can still be too large for a double, such as "1e999".
    if (error != std::errc() || stop != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ReadWholeNumber(std::u16string_view text) {
    const auto value = ReadNumber(text);
    if (!value) return std::nullopt;
    const double rounded = std::nearbyint(*value);  // the default mode rounds halves to even
    // The limits lie just inside 2^63 (about 9.223e18), because casting a double beyond the 64-bit
    // range is undefined.
    if (rounded < -9.2e18 || rounded > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace hikyaku
