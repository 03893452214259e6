// SPDX-License-Identifier: MIT
#include "app/terminal/credential_password.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/text/file_names.h"
#include "mail/encoding/secure_wipe.h"

namespace tansaku {
namespace {

// No password is this long; a bigger file is the wrong file, not read into memory whole.
constexpr std::uintmax_t LongestFile = 64 * 1024;

// Opened in binary mode so the bytes arrive as stored; the line end is taken off by
// CredentialPassword itself.
std::FILE* openToRead(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

CredentialAnswer CredentialPassword(const char* directory, SecretText& password) {
    if (!directory || !*directory) return CredentialAnswer::Absent;
    namespace fs = std::filesystem;
    const fs::path path = fs::path(directory) / PasswordCredential;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return CredentialAnswer::Absent;
    // Tested left to right: a folder or pipe is turned away before its size is asked, and `error`
    // is looked at after file_size has set it.
    if (!fs::is_regular_file(status) || fs::file_size(path, error) > LongestFile || error)
        return CredentialAnswer::Unreadable;
    std::FILE* file = openToRead(path);
    if (!file) return CredentialAnswer::Unreadable;
    // One byte more than the limit, so a file that grew after the size check shows up as a length
    // of 65537 and is refused.
    char bytes[LongestFile + 1];
    const std::size_t length = std::fread(bytes, 1, sizeof bytes, file);
    const bool whole = length <= LongestFile && !std::ferror(file);
    std::fclose(file);
    if (whole) {
        std::size_t end = length;
        // Takes off one line end at most: "abc\r\n" goes from 5 bytes to 4 to 3, while "abc\n\n"
        // keeps its first LF.
        if (end > 0 && bytes[end - 1] == '\n') --end;
        if (end > 0 && bytes[end - 1] == '\r') --end;
        std::u16string text = hikyaku::fileNameText(std::string_view(bytes, end));
        password = SecretText(text);
        WipeText(text);
    }
    // Runs after a failed or overlong read too, since part of a password may already be in the
    // buffer.
    hikyaku::SecureWipe(bytes, sizeof bytes);
    return whole ? CredentialAnswer::Read : CredentialAnswer::Unreadable;
}

}  // namespace tansaku
