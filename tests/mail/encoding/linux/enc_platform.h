// SPDX-License-Identifier: MIT
#pragma once
// What the encoding tests take from Linux: the independent peers they compare against
// (the C library's converters, coreutils' base64), a file that is not a regular one, and
// a path as text. win32/enc_platform.h is the Windows build's counterpart; CMake puts
// one of the two folders on the include path.

#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/text/file_names.h"
#include "tests/mail/encoding/utf16le.h"

// The peers are here: a test that needs one runs in full.
#define ENC_SKIP_WITHOUT_LINUX_PEERS() \
    do {                               \
    } while (0)

namespace enc_test {

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing when any of it cannot be.
    std::optional<std::string> run(std::string in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char* ip = in.data();
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
            return std::nullopt;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return std::nullopt;
        out.resize(static_cast<size_t>(op - out.data()));
        return out;
    }

  private:
    iconv_t cd_;
};

// What coreutils writes for the file: base64 in one line.
inline std::u16string coreutilsBase64(const std::filesystem::path& p) {
    std::string cmd = "base64 -w0 '" + p.string() + "'";
    FILE* f = ::popen(cmd.c_str(), "r");
    std::u16string out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char16_t>(c));
    ::pclose(f);
    return out;
}

// A FIFO in the folder: it exists, is no regular file, and would block a reader for ever.
// Empty when it cannot be made.
inline std::filesystem::path nonRegularFile(const std::filesystem::path& dir) {
    std::filesystem::path fifo = dir / "fifo";
    return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::filesystem::path();
}

// A path as the system's text: a Linux path is UTF-8 bytes.
inline std::u16string pathText(const std::filesystem::path& p) {
    return hikyaku::fileNameText(p.string());
}

}  // namespace enc_test
