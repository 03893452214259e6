// SPDX-License-Identifier: MIT
// The code page 932 module against the system's own code page 932, on its home platform:
// an independent peer of the Windows build, as the C library's converter is on Linux.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/text/cp932.h"

namespace {

using hikyaku::cp932::decode;
using hikyaku::cp932::encode;

// Every double-byte code decodes to what the system reads (one character), or to "?"
// where the system has no character for it.
TEST(EncCp932System, EveryDoubleByteCodeDecodesLikeTheSystem) {
    int compared = 0, mismatches = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            wchar_t out[4];
            const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, code, 2, out, 4);
            const std::u16string want = n == 1 ? std::u16string(1, out[0]) : u"?";
            ++compared;
            if (decode(std::string(code, 2)) != want && ++mismatches < 10)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(compared, 11280);
    EXPECT_EQ(mismatches, 0);
}

// Every character that the system writes in code page 932 without a best-fit guess gets
// the same bytes from the module. (The module's choices for characters the system only
// guesses, such as U+00A5 as "\", are pinned by the table tests.)
TEST(EncCp932System, EveryCharacterWithASystemFormEncodesLikeTheSystem) {
    int compared = 0, mismatches = 0;
    for (unsigned c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const wchar_t w = static_cast<wchar_t>(c);
        char bytes[4];
        BOOL guessed = FALSE;
        const int n =
            ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, 4, nullptr, &guessed);
        if (n <= 0 || guessed) continue;
        ++compared;
        if (encode(std::u16string(1, static_cast<char16_t>(c))) != std::string(bytes, n) &&
            ++mismatches < 10)
            ADD_FAILURE() << "U+" << std::hex << c;
    }
    EXPECT_GT(compared, 7000);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
