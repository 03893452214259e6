// SPDX-License-Identifier: MIT
#include "app/terminal/credential_password.h"

#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "mail/encoding/secure_wipe.h"

namespace tansaku {
namespace {

// No password is this long; a bigger file is the wrong file, not read into memory whole.
constexpr std::uintmax_t LongestFile = 64 * 1024;

}  // namespace

// `password` is assigned only when the answer is Read; the other answers leave it as it was.
CredentialAnswer CredentialPassword(const char* directory, SecretText& password) {
    if (!directory || !*directory) return CredentialAnswer::Absent;
    namespace fs = std::filesystem;
    const fs::path path = fs::path(directory) / PasswordCredential;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return CredentialAnswer::Absent;
    // The order counts: file_size sets `error` before the last test reads it. A folder or pipe is
    // turned away before fopen.
    if (!fs::is_regular_file(status) || fs::file_size(path, error) > LongestFile || error)
        return CredentialAnswer::Unreadable;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return CredentialAnswer::Unreadable;
    // One byte more than the limit, so a file that grew after the size check reads as 65537 bytes
    // and is refused.
    char bytes[LongestFile + 1];
    const std::size_t length = std::fread(bytes, 1, sizeof bytes, file);
    const bool whole = length <= LongestFile && !std::ferror(file);
    std::fclose(file);
    if (whole) {
        std::size_t end = length;
        // "abc\r\n" becomes "abc", but "abc\n\n" keeps its first line end.
        if (end > 0 && bytes[end - 1] == '\n') --end;
        if (end > 0 && bytes[end - 1] == '\r') --end;
        QString text = QString::fromUtf8(bytes, static_cast<qsizetype>(end));
        password = SecretText(text.toStdU16String());
        text.fill(QChar(u'\0'));
    }
    // Runs for a refused file too, as its bytes were read as well.
    hikyaku::SecureWipe(bytes, sizeof bytes);
    return whole ? CredentialAnswer::Read : CredentialAnswer::Unreadable;
}

}  // namespace tansaku
