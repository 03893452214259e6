// SPDX-License-Identifier: MIT
// Writes the code page 932 tables (base/text/cp932_table.cpp) from the C library's
// CP932 converter, which follows the Windows mapping: the IBM extension rows FA-FC for
// the characters that appear twice, U+00A5 to 5C and U+203E to 7E. Five single bytes
// that the converter lacks are added here: 80 <-> U+0080 and A0, FD, FE, FF <->
// U+F8F0-U+F8F3.
//
//   cp932gen OUTPUT.cpp
//
// The build does not run this program; its output is committed.

#include <gnu/libc-version.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> run(std::string in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* ip = in.data();
        size_t il = in.size();
        char* op = out;
        size_t ol = sizeof out;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
            return std::nullopt;
        char* flushOut = op;
        iconv(cd_, nullptr, nullptr, &flushOut, &ol);
        return std::string(out, flushOut);
    }

  private:
    iconv_t cd_;
};

std::optional<char16_t> decodeOne(Converter& dec, std::string bytes) {
    auto r = dec.run(bytes);
    if (!r || r->size() != 2) return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>((*r)[0]) |
                                 (static_cast<unsigned char>((*r)[1]) << 8));
}

bool isLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932gen OUTPUT.cpp\n");
        return 2;
    }
    Converter enc("CP932", "UTF-16LE");
    Converter dec("UTF-16LE", "CP932");
    if (!enc.ok() || !dec.ok()) {
        std::fprintf(stderr, "cp932gen: the C library has no CP932 converter\n");
        return 1;
    }

    // Single bytes: 0 means "lead byte or no character" except for byte 0 itself.
    const std::map<int, char16_t> extraSingles = {
        {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
    std::vector<char16_t> single(256, 0);
    for (int b = 0; b < 256; ++b) {
        if (isLead(b)) continue;
        if (auto it = extraSingles.find(b); it != extraSingles.end()) {
            single[b] = it->second;
            continue;
        }
        auto u = decodeOne(dec, std::string(1, static_cast<char>(b)));
        if (!u) {
            std::fprintf(stderr, "cp932gen: single byte %02X has no character\n", b);
            return 1;
        }
        single[b] = *u;
    }

    // Double-byte codes: 60 lead bytes, trail bytes 40-FC.
    std::vector<int> leads;
    for (int b = 0; b < 256; ++b)
        if (isLead(b)) leads.push_back(b);
    std::vector<std::vector<char16_t>> dbl(leads.size(), std::vector<char16_t>(189, 0));
    for (size_t i = 0; i < leads.size(); ++i)
        for (int t = 0x40; t <= 0xFC; ++t) {
            std::string code{static_cast<char>(leads[i]), static_cast<char>(t)};
            if (auto u = decodeOne(dec, code)) dbl[i][t - 0x40] = *u;
        }

    // Encoding: every BMP code unit outside the surrogates.
    std::vector<std::pair<unsigned, unsigned>> encodePairs;
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string in{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        unsigned form = 0;
        bool have = false;
        for (auto [b, u] : extraSingles)
            if (u == c) form = b, have = true;
        if (!have) {
            auto r = enc.run(in);
            if (!r) continue;
            if (r->size() == 1) {
                form = static_cast<unsigned char>((*r)[0]);
            } else if (r->size() == 2) {
                form = (static_cast<unsigned char>((*r)[0]) << 8) |
                       static_cast<unsigned char>((*r)[1]);
            } else {
                std::fprintf(stderr, "cp932gen: U+%04X gives %zu bytes\n", c, r->size());
                return 1;
            }
        }
        encodePairs.emplace_back(c, form);
    }

    // IBM extension codes (lead FA-FC) and the NEC-selected code (lead ED/EE) of the
    // same character.
    std::map<char16_t, unsigned> necSelected;
    std::vector<std::pair<unsigned, unsigned>> ibmToNec;
    for (size_t i = 0; i < leads.size(); ++i)
        if (leads[i] == 0xED || leads[i] == 0xEE)
            for (int t = 0; t < 189; ++t)
                if (dbl[i][t] && !necSelected.count(dbl[i][t]))
                    necSelected[dbl[i][t]] = (leads[i] << 8) | (t + 0x40);
    for (size_t i = 0; i < leads.size(); ++i)
        if (leads[i] >= 0xFA)
            for (int t = 0; t < 189; ++t)
                if (auto it = necSelected.find(dbl[i][t]); dbl[i][t] && it != necSelected.end())
                    ibmToNec.emplace_back((leads[i] << 8) | (t + 0x40), it->second);

    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    // The header names the source of the data, so that the table can be checked and made
    // again from the same converter.
    std::fprintf(
        out,
        "// SPDX-License-Identifier: MIT\n"
        "// Generated by tools/cp932gen from the GNU C library's iconv converter "
        "\"CP932\"\n// (glibc %s), Microsoft's mapping of Windows code page 932, "
        "with the five single\n// bytes that converter lacks added by the generator "
        "(80, A0, FD, FE, FF). Do not edit.\n// clang-format off\n\n"
        "#include \"base/text/cp932_table.h\"\n\nnamespace hikyaku::cp932::table {\n\n",
        gnu_get_libc_version());
    std::fprintf(out, "const char16_t kSingle[256] = {");
    for (int b = 0; b < 256; ++b) std::fprintf(out, "%s0x%04X,", b % 8 ? " " : "\n    ", single[b]);
    std::fprintf(out, "\n};\n\nconst char16_t kDouble[kLeadCount][kTrailCount] = {\n");
    for (size_t i = 0; i < leads.size(); ++i) {
        std::fprintf(out, "    {  // lead %02X", leads[i]);
        for (int t = 0; t < 189; ++t)
            std::fprintf(out, "%s0x%04X,", t % 8 ? " " : "\n        ", dbl[i][t]);
        std::fprintf(out, "\n    },\n");
    }
    std::fprintf(out, "};\n\nconst std::size_t kEncodeCount = %zu;\n", encodePairs.size());
    std::fprintf(out, "const std::uint16_t kEncode[][2] = {");
    for (size_t i = 0; i < encodePairs.size(); ++i)
        std::fprintf(out, "%s{0x%04X, 0x%04X},", i % 4 ? " " : "\n    ", encodePairs[i].first,
                     encodePairs[i].second);
    std::fprintf(out, "\n};\n\nconst std::size_t kIbmToNecCount = %zu;\n", ibmToNec.size());
    std::fprintf(out, "const std::uint16_t kIbmToNec[][2] = {");
    for (size_t i = 0; i < ibmToNec.size(); ++i)
        std::fprintf(out, "%s{0x%04X, 0x%04X},", i % 4 ? " " : "\n    ", ibmToNec[i].first,
                     ibmToNec[i].second);
    std::fprintf(out, "\n};\n\n}  // namespace hikyaku::cp932::table\n");
    std::fclose(out);
    std::fprintf(stderr, "cp932gen: %zu encodings, %zu IBM extension codes\n", encodePairs.size(),
                 ibmToNec.size());
    return 0;
}
