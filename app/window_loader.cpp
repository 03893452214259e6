// SPDX-License-Identifier: MIT
// Finds the window module beside the program's own libraries, by the program's own path
// (never the current folder or a search path, so that no other file of the name is
// loaded), and runs it.

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "app/window_start.h"
#include "base/window/display_probe.h"

namespace tansaku {

namespace {

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

bool StartWindow(const WindowStart& start, int& status, std::u16string& error) {
    const std::string folder = programFolder();
    // The build tree keeps it in lib/tansaku beside bin/; installed it is in the
    // library folder of the prefix.
    const std::string candidates[] = {
        folder + "/../lib/tansaku/" + WindowModuleFileName,
        folder + "/../" TANSAKU_INSTALL_LIBDIR "/tansaku/" + WindowModuleFileName,
    };
    for (const std::string& path : candidates) {
        if (folder.empty() || ::access(path.c_str(), R_OK) != 0) continue;
        // Never closed: the window's objects live until the program ends.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) break;
        using Entry = int (*)(const WindowStart*);
        const auto entry = reinterpret_cast<Entry>(::dlsym(module, WindowModuleEntry));
        if (!entry) break;
        WindowStart withRelease = start;
        withRelease.displayConnected = &hikyaku::ReleaseProbedDisplay;
        status = entry(&withRelease);
        return true;
    }
    error = u"ウィンドウの部品（libtansaku-window.so）を読み込めません。";
    return false;
}

}  // namespace tansaku
