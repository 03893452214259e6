// SPDX-License-Identifier: MIT
// The Widgets half loaded from hikyaku/libhikyaku-gui.so under the library's own folder:
// the folder comes from the loader's record of the library (ComponentFolder), never from
// the current folder or a search path, so that no other file of that name is loaded.

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "mail/forms/gui_side.h"
#include "mail/job/bas_send_email.h"

namespace hikyaku {

namespace {

std::atomic<const GuiSide*> loaded{nullptr};

const GuiSide* loadPlugin() {
    const std::string folder = ComponentFolder();
    if (folder.empty() || folder.front() != '/') return nullptr;
    const std::string path = folder + "/" + GuiPluginFileName;
    // Never closed: its widgets, services and Qt objects live as long as the process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    using Entry = const GuiSide* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, GuiPluginEntry));
    const GuiSide* side = entry ? entry() : nullptr;
    if (!side) ::dlclose(handle);
    return side;
}

}  // namespace

const GuiSide* LoadGuiSide() {
    static std::once_flag once;
    std::call_once(once, [] { loaded = loadPlugin(); });
    return loaded;
}

const GuiSide* LoadedGuiSide() { return loaded; }

}  // namespace hikyaku
