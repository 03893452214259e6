// SPDX-License-Identifier: MIT
// The option reader on POSIX systems: file names are UTF-8 bytes, files are opened with
// open(2) and checked with fstat(2), a password file must be private to its owner.

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/hikyaku_options.h"
#include "tools/hikyaku/options_platform.h"

namespace hikyaku::cli {
namespace {

std::u16string systemError(int number) { return fromUtf8(std::strerror(number)); }

// An open regular file, closed when it goes.
struct RegularFile {
    int fd = -1;
    mode_t mode = 0;
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Only a regular file has an end to read to: a device such as /dev/zero never ends, and
// opening a FIFO would wait for a writer. O_NONBLOCK keeps the open itself from waiting;
// the type is checked on what was opened. Empty when `file` is open, else why not.
std::u16string openRegularFile(const std::u16string& path, RegularFile& file) {
    const std::string name = toUtf8(path);
    file.fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return systemError(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return systemError(errno);
    if (!S_ISREG(st.st_mode)) return u"通常のファイルではありません";
    file.mode = st.st_mode;
    return {};
}

}  // namespace

std::filesystem::path pathOf(std::u16string_view text) {
    return std::filesystem::path(toUtf8(text));
}

std::u16string textOf(const std::filesystem::path& path) { return fromUtf8(path.native()); }

std::u16string_view argumentsHelp() { return u"引数はすべて UTF-8 です。\n"; }

std::u16string_view windowHelp() {
    return u"  --gui               送信ウィンドウを表示する\n"
           u"  --no-gui            ウィンドウを出さず、状態を標準エラー出力に書く\n"
           u"                      (どちらもなければ、ディスプレイがあるときだけウィンドウ)\n";
}

std::u16string_view passwordHelp() {
    return u"  --password-file FILE  パスワードをファイルの 1 行目から読む (持ち主以外が\n"
           u"                      読み書きできるファイルは使いません)。なければ環境変数\n"
           u"                      HIKYAKU_PASSWORD、それもなければ端末で尋ねます (表示なし)。\n"
           u"                      パスワードをコマンドラインで渡す方法はありません\n";
}

std::u16string_view registrationHelp() {
    return u"  --register          このライブラリーをユーザーのコンポーネント登録に記録する\n"
           u"  --unregister        その記録を消す\n";
}

std::optional<std::u16string> readBodyFile(const std::u16string& path, std::u16string* error) {
    auto fail = [&](const std::u16string& why) -> std::optional<std::u16string> {
        if (error) *error = u"本文のファイルを読めません: " + path + u" (" + why + u")";
        return std::nullopt;
    };
    RegularFile file;
    if (const std::u16string why = openRegularFile(path, file); !why.empty()) return fail(why);
    try {
        std::string bytes;
        struct stat st {};
        // Read into a buffer of the file's size rather than one that doubles as it grows.
        if (::fstat(file.fd, &st) == 0 && st.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(systemError(errno));
            if (n == 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bodyFileText(std::move(bytes));
    } catch (const std::exception&) {
        // Too large to hold: refused, not half read.
        return fail(u"大きすぎて読み込めません");
    }
}

std::optional<std::u16string> readPasswordFile(const std::u16string& path, std::u16string* error) {
    auto fail = [&](const std::u16string& why) -> std::optional<std::u16string> {
        if (error) *error = u"パスワードのファイルを使えません: " + path + u" (" + why + u")";
        return std::nullopt;
    };
    RegularFile file;
    if (const std::u16string why = openRegularFile(path, file); !why.empty()) return fail(why);
    if ((file.mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(u"持ち主以外も読み書きできます。chmod 600 にしてください");
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int number = errno;
            explicit_bzero(chunk, sizeof chunk);
            explicit_bzero(bytes.data(), bytes.size());
            return fail(systemError(number));
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > 64 * 1024) break;  // a password is one short line
    }
    explicit_bzero(chunk, sizeof chunk);
    const std::size_t end = bytes.find_first_of("\r\n");
    std::u16string password =
        fromUtf8(std::string_view(bytes).substr(0, end == std::string::npos ? bytes.size() : end));
    explicit_bzero(bytes.data(), bytes.size());
    return password;
}

}  // namespace hikyaku::cli
