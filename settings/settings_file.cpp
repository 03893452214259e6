// SPDX-License-Identifier: MIT
// The settings file on disk: reading one value, writing one value safely, and where the
// file lives. The INI format itself is profile_text.h.

#include "settings/settings_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"
#include "settings/profile_text.h"

namespace tansaku {

MailSettingsRecord MailSettings;
std::filesystem::path IniFilePath;

namespace {

constexpr std::size_t largestSettingsFile = 16u << 20;

enum class ReadResult { Read, Missing, NotRegular, Unreadable, TooLarge };

// Opening does not wait: a FIFO would block open() until a writer came, so the file is
// opened without blocking and read only when it is a regular file.
ReadResult readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() > largestSettingsFile) {
            ::close(fd);
            bytes.clear();
            return n < 0 ? ReadResult::Unreadable : ReadResult::TooLarge;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Read;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder) {
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) == 0) return S_ISDIR(facts.st_mode);
    if (folder != "/" && folder != "." && !makeFolders(folderOf(folder))) return false;
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// A settings file named through a link is written where the link points, so the link
// stays a link.
std::string writtenPath(const std::string& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return path;
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

bool rewriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

std::string encoded(const std::u16string& text, profile::Encoding encoding) {
    return encoding == profile::Encoding::Utf8 ? hikyaku::Utf8Bytes(text)
                                               : hikyaku::cp932::encode(text);
}

// Writes one value. The new file is written beside the old one under another name and
// then renamed over it, so that the file on disk is always either the old or the new one.
// A file without any write permission is write-protected for everyone (root too), and an
// existing file that cannot be read is never replaced.
bool writeValue(const std::string& namedPath, const std::u16string& section,
                const std::u16string& key, const std::u16string& value) {
    if (namedPath.empty()) return false;
    const std::string path = writtenPath(namedPath);

    struct stat facts {};
    const bool exists = ::stat(path.c_str(), &facts) == 0;
    std::string before;
    if (exists) {
        if (!S_ISREG(facts.st_mode)) return false;
        if ((facts.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
        if (::access(path.c_str(), W_OK) != 0) return false;
        if (readWholeFile(path, before) != ReadResult::Read) return false;
    } else if (errno != ENOENT || !makeFolders(folderOf(path))) {
        return false;
    }
    // Written back in the encoding it was read in; a new file is code page 932.
    const profile::Encoding encoding = profile::fileEncoding(before);
    const std::string after =
        profile::withProfileValue(before, encoded(section, encoding), encoded(key, encoding),
                                  encoded(value, encoding), encoding);

    static std::atomic<unsigned> serial{0};
    const std::string temporary = folderOf(path) + "/.Tansaku.ini." + std::to_string(::getpid()) +
                                  "." + std::to_string(serial++) + ".tmp";
    // 0666 less the umask, as any new file; an existing file's mode and owner are kept.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A writable file in a folder this user may not add files to (a shared settings
        // file set up by an administrator) can only be rewritten where it is.
        return exists && (errno == EACCES || errno == EPERM) && rewriteInPlace(path, after);
    }
    bool written = writeAll(fd, after);
    if (written && exists) {
        // The owner first: changing it may clear mode bits that fchmod then sets again.
        if (facts.st_uid != ::geteuid() || facts.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, facts.st_uid, facts.st_gid);
        }
        written = ::fchmod(fd, facts.st_mode & 07777) == 0;
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::u16string withoutNulAndBreaks(const std::u16string& text) {
    std::u16string line = text.substr(0, text.find(u'\0'));
    for (char16_t& c : line) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return line;
}

// UTF-8 bytes to text, U+FFFD for a byte that is not UTF-8 (the conversion file names use).
std::u16string utf8Text(std::string_view bytes) { return hikyaku::fileNameText(bytes); }

// The longest start of `text` whose code page 932 form has at most `limit` bytes: what the
// profile reader returns, whatever the file's own encoding. A character without a form
// there counts as its "?".
std::u16string cutToProfileLimit(const std::u16string& text, std::size_t limit) {
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t width = pair ? 1 : hikyaku::cp932::encodeChar(c).length;
        if (bytes + width > limit) break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.substr(0, i);
}

std::string homeFolder() {
    if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir) {
        return account->pw_dir;
    }
    return {};
}

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::u16string IniFilePathText() { return hikyaku::fileNameText(IniFilePath.native()); }

std::u16string ReadIniValue(const std::u16string& section, const std::u16string& key) {
    if (IniFilePath.empty()) return {};
    std::string file;
    if (readWholeFile(IniFilePath.native(), file) != ReadResult::Read) return {};
    const profile::Encoding encoding = profile::fileEncoding(file);
    const auto raw = profile::findProfileValue(file, encoded(section, encoding),
                                               encoded(key, encoding), encoding);
    if (!raw) return {};
    if (encoding == profile::Encoding::Cp932) {
        return hikyaku::cp932::decode(profile::profileValueAsRead(*raw, ProfileValueLimit));
    }
    return cutToProfileLimit(utf8Text(profile::profileValueText(*raw)), ProfileValueLimit);
}

void WriteIniValue(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value) {
    const bool written = writeValue(IniFilePath.native(), withoutNulAndBreaks(section),
                                    withoutNulAndBreaks(key), withoutNulAndBreaks(value));
    if (written) return;
    ui::services().messageBox({IniFilePathText() + u" ファイルの書き込み時にエラーが発生しました。",
                               u"返信 - " + std::u16string(ApplicationTitle),
                               ui::MessageIcon::Exclamation});
}

std::u16string SettingsFileProblem() {
    if (IniFilePath.empty()) return {};
    std::string ignored;
    const std::u16string name = u"設定ファイル " + IniFilePathText();
    switch (readWholeFile(IniFilePath.native(), ignored)) {
        case ReadResult::Read:
        case ReadResult::Missing:
            return {};
        case ReadResult::NotRegular:
            return name + u" は通常のファイルではないため、読みませんでした。設定は空です。";
        case ReadResult::TooLarge:
            return name + u" は大きすぎる (16 MiB を超える) ため、読みませんでした。設定は空です。";
        case ReadResult::Unreadable:
            break;
    }
    return name + u" を読み込めませんでした。設定は空です。";
}

std::filesystem::path SettingsFileLocation(const std::filesystem::path& programFolder) {
    std::string folder = programFolder.native();
    if (folder.empty()) {
        char buffer[PATH_MAX];
        folder = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
    }
    folder = withoutTrailingSlashes(folder);
    const std::string beside = (folder == "/" ? "" : folder) + "/Tansaku.ini";
    struct stat facts {};
    if (::stat(beside.c_str(), &facts) == 0) return beside;
    std::string config;
    if (const char* xdg = ::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = withoutTrailingSlashes(xdg);
    } else {
        const std::string home = withoutTrailingSlashes(homeFolder());
        // The root folder is no one's home: a settings file is never made there.
        if (home.empty() || home == "/") return {};
        config = home + "/.config";
    }
    return (config == "/" ? "" : config) + "/tansaku/Tansaku.ini";
}

}  // namespace tansaku
