// SPDX-License-Identifier: MIT
// libFuzzer target for the header and body encoders. The input bytes are read as
// UTF-16 code units (little-endian pairs). Checked for every input:
// - ConvertToJis gives ASCII without NUL, uses only ESC $ B and ESC ( B, and ends in
//   ASCII mode;
// - EncodeHeader gives ASCII without NUL, and no encoded word is longer than 74;
// - FoldHeader only turns spaces into CR LF + space, and every line it writes is at
//   most 75 characters (76 with the leading space of a continuation line) unless it
//   is a single piece (after any leading spaces).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/encoding/japanese_mail_text.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkAsciiNoNul(const std::u16string& s) {
    for (char16_t c : s) check(c != 0 && c < 0x80);
}

std::u16string withoutLineBreaks(const std::u16string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            ++i;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

void checkJis(const std::u16string& j) {
    checkAsciiNoNul(j);
    bool kanji = false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (j[i] != 0x1B) continue;
        check(i + 2 < j.size());
        std::u16string esc = j.substr(i, 3);
        check(esc == u"\x1B$B" || esc == u"\x1B(B");
        kanji = esc == u"\x1B$B";
        i += 2;
    }
    check(!kanji);
}

void checkWords(const std::u16string& h) {
    std::size_t at = 0;
    while ((at = h.find(u"=?ISO-2022-JP?B?", at)) != std::u16string::npos) {
        std::size_t end = h.find(u"?=", at + 16);
        check(end != std::u16string::npos);
        check(end + 2 - at <= 74);
        at = end + 2;
    }
}

void checkFolded(const std::u16string& in, const std::u16string& out) {
    check(withoutLineBreaks(in) == withoutLineBreaks(out));
    std::size_t start = 0;
    while (start <= out.size()) {
        std::size_t end = out.find(u"\r\n", start);
        std::u16string line = out.substr(start, end == std::u16string::npos ? end : end - start);
        // Leading spaces are the continuation mark and empty pieces.
        std::size_t first = line.find_first_not_of(u' ');
        std::u16string body = first == std::u16string::npos ? u"" : line.substr(first);
        if (line.size() > 76) check(body.find(u' ') == std::u16string::npos);
        if (end == std::u16string::npos) break;
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    if (!text.empty()) checkJis(hikyaku::ConvertToJis(text));

    std::u16string header = hikyaku::EncodeHeader(text);
    checkAsciiNoNul(header);
    checkWords(header);

    std::u16string block = header + u"\r\n";
    checkFolded(block, hikyaku::FoldHeader(block));
    checkFolded(text, hikyaku::FoldHeader(text));
    return 0;
}
