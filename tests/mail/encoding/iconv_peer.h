/*
 * Converts byte strings between two named charsets through one iconv descriptor, and turns UTF-16
 * text into little-endian bytes and back for it; ok() must hold before run() is called.
 */
#pragma once
// The C library's converters, as an independent peer for the encoding tests.

#include <iconv.h>

#include <optional>
#include <string>

namespace enc_test {

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing when any of it cannot be.
    std::optional<std::string> run(std::string in) {
        // Back to the initial shift state, since a run that failed midway can leave another one
        // behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char* ip = in.data();
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
            return std::nullopt;
        // Writes the closing shift sequence: for U+3042 to ISO-2022-JP, the call above gives ESC $
        // B and two bytes, this one ESC ( B, 8 in all.
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return std::nullopt;
        out.resize(static_cast<size_t>(op - out.data()));
        return out;
    }

  private:
    iconv_t cd_;
};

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
    // An odd last byte is dropped; bytes 42 30 give U+3042.
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i]) |
                                            static_cast<unsigned char>(s[i + 1]) << 8));
    return out;
}

}  // namespace enc_test
