// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/text/cp932.h"
#include "mail/job/bas_send_email.h"

namespace hikyaku {

namespace {

// Finds the component's folder by asking the loader which file holds this code, falling back to
// the running program's own path, and makes it the current directory. Failure to enter it comes
// back as text, and an empty text means success. The host name is read independently of the
// folder.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // "/x.so" gives "/", since an empty result would mean an unknown folder; "/opt/x.so" gives
    // "/opt".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string absolutePath(const char* path) {
    if (!path || !*path) return {};
    char resolved[PATH_MAX];
    if (::realpath(path, resolved)) return resolved;
    return {};
}

}  // namespace

std::string ComponentFolder() {
    Dl_info info{};
    std::string file;
    if (::dladdr(reinterpret_cast<void*>(&ComponentFolder), &info) != 0) {
        file = absolutePath(info.dli_fname);
    }
    if (file.empty()) {
        // Linked into the program itself: the loader may only know it by argv[0].
        char self[PATH_MAX];
        // readlink writes no terminating NUL, so the returned length bounds the copy.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) file.assign(self, static_cast<std::size_t>(n));
    }
    return folderOf(file);
}

std::u16string EnterComponentFolder() {
    const std::string folder = ComponentFolder();
    if (folder.empty()) return u"コンポーネントのフォルダが分かりません。";
    if (::chdir(folder.c_str()) != 0)
        return cp932::decode(folder) + u": " + cp932::decode(std::strerror(errno));
    return {};
}

std::u16string LocalComputerName() {
    // The last byte stays zero because gethostname may leave a truncated name unterminated.
    char name[HOST_NAME_MAX + 2] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    const std::string text(name, ::strnlen(name, sizeof name));
    // A name that would break the HELO line is no name.
    if (text.find_first_of("\r\n") != std::string::npos) return {};
    return cp932::decode(text);
}

}  // namespace hikyaku
