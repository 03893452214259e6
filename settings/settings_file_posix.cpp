// SPDX-License-Identifier: MIT
// The settings file on POSIX systems: reading and safely replacing it, and where it lives
// ($XDG_CONFIG_HOME/tansaku/Tansaku.ini unless a copy stands beside the program).

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

#include "base/text/file_names.h"
#include "settings/settings_file.h"
#include "settings/settings_file_io.h"

namespace tansaku {

namespace settings_io {

namespace {

// Opening does not wait: a FIFO would block open() until a writer came, so the file is
// opened without blocking and read only when it is a regular file.
ReadResult readBytes(const std::string& path, std::string& bytes) {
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

// Writes one value. The new file is written beside the old one under another name and
// then renamed over it, so that the file on disk is always either the old or the new one.
// A file without any write permission is write-protected for everyone (root too), and an
// existing file that cannot be read is never replaced.
}  // namespace

bool rewriteFile(const std::filesystem::path& namedPath,
                 const std::function<std::string(const std::string& before)>& change) {
    if (namedPath.empty()) return false;
    const std::string path = writtenPath(namedPath.native());

    struct stat facts {};
    const bool exists = ::stat(path.c_str(), &facts) == 0;
    std::string before;
    if (exists) {
        if (!S_ISREG(facts.st_mode)) return false;
        if ((facts.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
        if (::access(path.c_str(), W_OK) != 0) return false;
        if (readBytes(path, before) != ReadResult::Read) return false;
    } else if (errno != ENOENT || !makeFolders(folderOf(path))) {
        return false;
    }
    const std::string after = change(before);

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

namespace {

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

ReadResult readWholeFile(const std::filesystem::path& path, std::string& bytes) {
    return readBytes(path.native(), bytes);
}

std::u16string pathText(const std::filesystem::path& path) {
    return hikyaku::fileNameText(path.native());
}

}  // namespace settings_io

std::filesystem::path SettingsFileLocation(const std::filesystem::path& programFolder) {
    using settings_io::homeFolder;
    using settings_io::withoutTrailingSlashes;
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
