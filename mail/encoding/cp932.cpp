/*
 * Converts text between UTF-16 and code page 932 through generated tables. Encoding looks each
 * code unit up in a full 65,536-entry array, expanded from the generated pairs on first use; a
 * form below 0x100 is one byte, a larger one a lead byte and a trail byte. Decoding sorts each
 * byte into lead or single and reads the matching table. Code units without an entry, unmapped
 * pairs and cut-off lead bytes become "?", so neither direction reports an error.
 */
#include "mail/encoding/cp932.h"

#include <algorithm>
#include <array>

#include "mail/encoding/cp932_table.h"

namespace hikyaku::cp932 {
namespace {

constexpr std::uint16_t kQuestion = 0x3F;

// One entry per UTF-16 code unit: the form as in the generated table.
struct EncodeTable {
    std::array<std::uint16_t, 0x10000> form;
    EncodeTable() {
        // The fill comes first, so that code units missing from the generated pairs keep "?".
        form.fill(kQuestion);
        for (std::size_t i = 0; i < table::kEncodeCount; ++i)
            form[table::kEncode[i][0]] = table::kEncode[i][1];
    }
};

// The static is built once, on the first call, even when threads race for it.
const std::uint16_t* encodeTable() {
    static const EncodeTable t;
    return t.form.data();
}

// Joins both lead ranges into consecutive table rows: 0x9F gives 30, 0xE0 gives 31, 0xFC gives 59.
int leadIndex(std::uint8_t b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
    return -1;
}

bool isTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

CharForm encodeChar(char16_t c) {
    std::uint16_t f = encodeTable()[c];
    if (f < 0x100) return CharForm{{static_cast<std::uint8_t>(f), 0}, 1};
    return CharForm{{static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)}, 2};
}

std::string encode(std::u16string_view text) {
    const std::uint16_t* t = encodeTable();
    std::string out;
    // Two bytes a code unit is the most a form takes, so the loop writes unchecked and the end is
    // trimmed afterwards.
    out.resize(text.size() * 2);
    char* o = out.data();
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        char16_t c = *p++;
        std::uint16_t f = t[c];
        if (f < 0x100) {
            *o++ = static_cast<char>(f);
            // The table gives "?" for both halves of a pair; the low half is consumed here.
            if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) ++p;
        } else {
            o[0] = static_cast<char>(f >> 8);
            o[1] = static_cast<char>(f);
            o += 2;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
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
            // Bytes 82 A0 read row 1, column 0x60.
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
    // The binary search needs kIbmToNec sorted by its first column; a code not found comes back
    // unchanged.
    const auto* it = std::lower_bound(
        begin, end, code, [](const std::uint16_t(&e)[2], std::uint16_t c) { return e[0] < c; });
    return (it != end && (*it)[0] == code) ? (*it)[1] : code;
}

}  // namespace hikyaku::cp932
