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
std::u16string IniFilePath;

namespace {

constexpr std::size_t largestSettingsFile = 16u << 20;

enum class ReadResult { Read, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    bytes.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() > largestSettingsFile) {
            ::close(fd);
            return ReadResult::Failed;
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

// Writes one value. The new file is written beside the old one under another name and
// then renamed over it, so that the file on disk is always either the old or the new one.
// A file without any write permission is write-protected for everyone (root too), and an
// existing file that cannot be read is never replaced.
bool writeValue(const std::string& namedPath, std::string_view section, std::string_view key,
                std::string_view value) {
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
    const std::string after = profile::withProfileValue(before, section, key, value);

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

std::string homeFolder() {
    if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir) {
        return account->pw_dir;
    }
    return "/";
}

}  // namespace

std::u16string ReadIniValue(const std::u16string& section, const std::u16string& key) {
    if (IniFilePath.empty()) return {};
    std::string file;
    if (readWholeFile(hikyaku::platformFileName(IniFilePath), file) != ReadResult::Read) return {};
    const auto raw = profile::findProfileValue(file, hikyaku::cp932::encode(section),
                                               hikyaku::cp932::encode(key));
    if (!raw) return {};
    return hikyaku::cp932::decode(profile::profileValueAsRead(*raw));
}

void WriteIniValue(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value) {
    const bool written = writeValue(hikyaku::platformFileName(IniFilePath),
                                    hikyaku::cp932::encode(withoutNulAndBreaks(section)),
                                    hikyaku::cp932::encode(withoutNulAndBreaks(key)),
                                    hikyaku::cp932::encode(withoutNulAndBreaks(value)));
    if (written) return;
    ui::services().messageBox({IniFilePath + u" ファイルの書き込み時にエラーが発生しました。",
                               u"返信 - " + std::u16string(ApplicationTitle),
                               ui::MessageIcon::Exclamation});
}

std::u16string SettingsFileLocation(const std::u16string& programFolder) {
    std::string folder = hikyaku::platformFileName(programFolder);
    if (folder.empty()) {
        char buffer[PATH_MAX];
        folder = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string beside = (folder == "/" ? "" : folder) + "/Tansaku.ini";
    struct stat facts {};
    if (::stat(beside.c_str(), &facts) == 0 || ::access(folder.c_str(), W_OK) == 0) {
        return hikyaku::fileNameText(beside);
    }
    std::string config;
    if (const char* xdg = ::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        config = homeFolder() + "/.config";
    }
    while (config.size() > 1 && config.back() == '/') config.pop_back();
    return hikyaku::fileNameText((config == "/" ? "" : config) + "/tansaku/Tansaku.ini");
}

}  // namespace tansaku
