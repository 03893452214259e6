// SPDX-License-Identifier: MIT
#include "base/text/cp932.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/text/cp932_table.h"
#include "base/text/large_buffer.h"

namespace hikyaku::cp932 {
namespace {

constexpr std::uint16_t kQuestion = 0x3F;

// One entry per UTF-16 code unit. `form` as in the generated table; `packed` holds the
// form's bytes as they lie in memory (bits 0-15) and whether there are two (bit 16), so
// that the bulk conversion always stores two bytes and advances by one or two.
struct EncodeTable {
    std::array<std::uint16_t, 0x10000> form;
    std::array<std::uint32_t, 0x10000> packed;
    EncodeTable() {
        form.fill(kQuestion);
        for (std::size_t i = 0; i < table::kEncodeCount; ++i)
            form[table::kEncode[i][0]] = table::kEncode[i][1];
        for (std::size_t c = 0; c < form.size(); ++c) {
            std::uint16_t f = form[c];
            bool two = f >= 0x100;
            std::uint8_t bytes[2] = {static_cast<std::uint8_t>(two ? f >> 8 : f),
                                     static_cast<std::uint8_t>(two ? f : 0)};
            std::uint16_t inMemory;
            std::memcpy(&inMemory, bytes, 2);
            packed[c] = inMemory | (two ? 0x10000u : 0u);
        }
    }
};

const EncodeTable& encodeTables() {
    static const EncodeTable t;
    return t;
}
}  // namespace

const std::uint16_t* formTable() { return encodeTables().form.data(); }

namespace {

int leadIndex(std::uint8_t b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
    return -1;
}

bool isTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

CharForm encodeChar(char16_t c) {
    std::uint16_t f = formTable()[c];
    if (f < 0x100) return CharForm{{static_cast<std::uint8_t>(f), 0}, 1};
    return CharForm{{static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)}, 2};
}

namespace {

constexpr std::ptrdiff_t kAsciiBlock = 16;

// Whether the block of kAsciiBlock code units at `p` is all ASCII. The code page writes
// U+0000..U+007F as the same byte, so such a block is copied without the table.
bool asciiBlock(const char16_t* p) {
    std::uint64_t words[kAsciiBlock / 4];
    std::memcpy(words, p, sizeof words);
    std::uint64_t bits = 0;
    for (std::uint64_t w : words) bits |= w;
    return (bits & 0xFF80FF80FF80FF80u) == 0;  // no unit above 0x7F, in either byte order
}

}  // namespace

std::string encode(std::u16string_view text) {
    const std::uint32_t* t = encodeTables().packed.data();
    std::string out;
    reserveLarge(out, text.size() * 2);
    // Chunks are converted in a small buffer that stays in the cache and then copied
    // once, so a large result is written in one pass.
    constexpr std::size_t kChunk = 4096;
    char buffer[2 * kChunk + 2];
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t* stop = end - p > static_cast<std::ptrdiff_t>(kChunk) ? p + kChunk : end;
        char* o = buffer;
        while (p < stop) {
            // Mail text is mostly ASCII (headers, base64 lines): whole blocks of it are
            // copied at once; a block with anything else goes through the table.
            if (stop - p >= kAsciiBlock && asciiBlock(p)) {
                for (std::ptrdiff_t i = 0; i < kAsciiBlock; ++i) o[i] = static_cast<char>(p[i]);
                p += kAsciiBlock;
                o += kAsciiBlock;
                continue;
            }
            const char16_t* blockEnd = stop - p > kAsciiBlock ? p + kAsciiBlock : stop;
            while (p < blockEnd) {
                char16_t c = *p++;
                std::uint32_t e = t[c];
                auto bytes = static_cast<std::uint16_t>(e);
                std::memcpy(o, &bytes, 2);
                o += 1 + (e >> 16);
                // The table gives "?" for both halves of a pair; the low half goes with it.
                if ((c & 0xFC00) == 0xD800 && p < end && (*p & 0xFC00) == 0xDC00) ++p;
            }
        }
        out.append(buffer, static_cast<std::size_t>(o - buffer));
    }
    return out;
}

std::u16string decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        int lead = leadIndex(b);
        if (lead < 0) {
            out.push_back(table::kSingle[b]);
            ++i;
            continue;
        }
        if (i + 1 < bytes.size() && isTrail(static_cast<std::uint8_t>(bytes[i + 1]))) {
            char16_t c = table::kDouble[lead][static_cast<std::uint8_t>(bytes[i + 1]) - 0x40];
            out.push_back(c ? c : u'?');
            i += 2;
        } else {
            // A lead byte without a trail byte; what follows is read on its own.
            out.push_back(u'?');
            ++i;
        }
    }
    return out;
}

std::uint16_t necSelectedCode(std::uint16_t code) {
    const auto* begin = table::kIbmToNec;
    const auto* end = table::kIbmToNec + table::kIbmToNecCount;
    const auto* it = std::lower_bound(
        begin, end, code, [](const std::uint16_t(&e)[2], std::uint16_t c) { return e[0] < c; });
    return (it != end && (*it)[0] == code) ? (*it)[1] : code;
}

}  // namespace hikyaku::cp932
