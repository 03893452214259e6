// SPDX-License-Identifier: MIT
#pragma once
// The generated code page 932 tables (cp932_table.cpp, made by tools/cp932gen).
// For use inside mail/encoding only; everything else calls cp932.h.

#include <cstddef>
#include <cstdint>

namespace hikyaku::cp932::table {

constexpr int kLeadCount = 60;    // lead bytes 81-9F and E0-FC
constexpr int kTrailCount = 189;  // trail bytes 40-FC (7F is never a character)

// Character of each single byte; 0 for the lead bytes (byte 00 is U+0000).
extern const char16_t kSingle[256];
// Character of each double-byte code; 0 where the code page has none.
extern const char16_t kDouble[kLeadCount][kTrailCount];
// Every code unit that has a form, ascending: {code unit, form}. A form below 0x100
// is one byte; otherwise lead << 8 | trail.
extern const std::size_t kEncodeCount;
extern const std::uint16_t kEncode[][2];
// IBM extension codes (lead FA-FC) with the NEC-selected code of the same character
// (lead ED/EE), ascending by the IBM code.
extern const std::size_t kIbmToNecCount;
extern const std::uint16_t kIbmToNec[][2];

}  // namespace hikyaku::cp932::table
