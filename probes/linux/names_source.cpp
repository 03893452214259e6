// SPDX-License-Identifier: MIT
#include "probes/linux/names_source.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "probes/linux/file_text.h"
#include "probes/linux/time_limit.h"

namespace tansaku::probes::linuxfs {

namespace {
// Answers from the environment, the directory trees under the roots and the C library, with
// nullopt where a source gives no usable answer. The computer name is cut from the kernel's host
// name. For the user name, nsswitch.conf decides whether the account lookup runs directly or under
// a time limit, and the login name of the environment stands in when the lookup yields nothing. No
// state is kept between calls, so a later call sees changed files and variables.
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
        // Offering one byte less than the buffer holds keeps the last byte zero, so even a name
        // cut off without a terminator ends inside the buffer.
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
    // Cuts at the first dot: "web1.example.org" becomes "web1", and a name without a dot keeps its
    // size. A name such as ".local" becomes empty and gives nullopt below.
    name->resize(name->find('.') == std::string::npos ? name->size() : name->find('.'));
    if (name->empty()) return std::nullopt;
    return name;
}

std::optional<std::string> accountName(uid_t uid) {
    // sysconf returns -1 when the system states no size; 4096 is then only a first guess, which
    // the loop enlarges.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means that the entry did not fit. From 4096 bytes the buffer doubles at most
        // eight times, to 1 MiB; a further ERANGE then ends in nullopt instead of growing without
        // bound.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_name == nullptr) return std::nullopt;
        // pw_name points into the local buffer, so the name must be copied out before returning.
        return std::string(found->pw_name);
    }
}

bool userDatabaseIsLocal(const LinuxRoots& roots) {
    const auto text = readFile(roots.etc + "/nsswitch.conf", 1u << 20);
    if (!text) return true;  // the C library's default: the files
    for (std::string_view line : splitLines(*text)) {
        line = trimSpace(line.substr(0, line.find('#')));
        if (!line.starts_with("passwd:")) continue;
        std::string_view rest = line.substr(7);
        while (!rest.empty()) {
            const auto start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const auto end = rest.find_first_of(" \t");
            const std::string_view source = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
            if (source.starts_with('[')) {  // an action such as [NOTFOUND=return]
                // An action with blanks inside, such as "[NOTFOUND=return SUCCESS=continue]", was
                // split at the first blank, so the rest of it is skipped up to its bracket.
                // Otherwise its second word would be taken for a source.
                const auto close = rest.find(']');
                if (source.find(']') == std::string_view::npos && close != std::string_view::npos)
                    rest.remove_prefix(close + 1);
                continue;
            }
            if (source != "files" && source != "compat") return false;
        }
        return true;
    }
    return true;
}

std::optional<std::string> loginNameFromEnvironment() {
    for (const char* variable : {"LOGNAME", "USER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> userName(const LinuxRoots& roots, const AccountLookup& lookup,
                                    std::chrono::milliseconds limit) {
    const uid_t uid = ::geteuid();
    // The conditional yields a temporary, even when a lookup was passed in; binding it to a const
    // reference keeps it alive until the function returns.
    const AccountLookup& ask = lookup ? lookup : AccountLookup(accountName);
    std::optional<std::string> name;
    if (userDatabaseIsLocal(roots)) {
        name = ask(uid);
    } else {
        // ask and uid are captured by value, so the lookup does not depend on this frame. value_or
        // merges "no answer in time" with "no such account".
        name = runWithTimeLimit<std::optional<std::string>>([ask, uid] { return ask(uid); }, limit)
                   .value_or(std::nullopt);
    }
    if (name && !name->empty()) return name;
    return loginNameFromEnvironment();
}

}  // namespace tansaku::probes::linuxfs
