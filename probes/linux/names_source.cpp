#include "probes/linux/names_source.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::optional<std::string> tempDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') return std::string(tmpdir);
    return std::string("/tmp");
}

std::optional<std::string> windowsDirectory(const LinuxRoots& roots) {
    if (!isDirectory(roots.usr)) return std::nullopt;
    return roots.usr;
}

std::optional<std::string> systemDirectory(const LinuxRoots& roots) {
    const std::string lib = roots.usr + "/lib";
    if (!isDirectory(lib)) return std::nullopt;
    return lib;
}

std::optional<std::string> kernelHostName(const LinuxRoots& roots) {
    std::string name;
    if (auto line = readFirstLine(roots.proc + "/sys/kernel/hostname")) {
        name = std::string(trimSpace(*line));
    } else {
        char buffer[256] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
        name = buffer;
    }
    if (name.empty() || name == "(none)") return std::nullopt;  // the kernel's "not set"
    return name;
}

std::optional<std::string> computerName(const LinuxRoots& roots) {
    auto name = kernelHostName(roots);
    if (!name) return std::nullopt;
    name->resize(name->find('.') == std::string::npos ? name->size() : name->find('.'));
    if (name->empty()) return std::nullopt;
    return name;
}

std::optional<std::string> userName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_name == nullptr) return std::nullopt;
        return std::string(found->pw_name);
    }
}

}  // namespace tansaku::probes::linuxfs
