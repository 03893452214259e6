// SPDX-License-Identifier: MIT
#pragma once
// UTF-16 text as little-endian bytes and back, the form in which the tests hand text to
// the C library's converters.

#include <string>

namespace enc_test {

inline std::string utf16le(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

inline std::u16string fromUtf16le(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i]) |
                                            static_cast<unsigned char>(s[i + 1]) << 8));
    return out;
}

}  // namespace enc_test
