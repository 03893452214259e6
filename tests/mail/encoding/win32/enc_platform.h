// SPDX-License-Identifier: MIT
#pragma once
// What the encoding tests take from Windows (linux/enc_platform.h is the Linux build's
// counterpart). The peers that the tests compare against, the C library's converters
// and coreutils' base64, are Linux programs: the Windows build has neither, and a test
// that needs one is skipped there, never compared against something else. The stand-ins
// below only let such a test compile; the skip comes before any use of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/mail/encoding/utf16le.h"

#define ENC_SKIP_WITHOUT_LINUX_PEERS()                                                    \
    GTEST_SKIP() << "compares against a Linux peer (the C library's iconv or coreutils' " \
                    "base64), which the Windows build does not have"

namespace enc_test {

class Iconv {
  public:
    Iconv(const char*, const char*) {}
    bool ok() const { return false; }
    std::optional<std::string> run(const std::string&) { return std::nullopt; }
};

inline std::u16string coreutilsBase64(const std::filesystem::path&) { return u"(no peer)"; }

// The null device: it opens, is no regular file, and reads as empty.
inline std::filesystem::path nonRegularFile(const std::filesystem::path&) { return L"NUL"; }

// A path as the system's text: a Windows path is UTF-16 already.
inline std::u16string pathText(const std::filesystem::path& p) { return p.u16string(); }

}  // namespace enc_test
