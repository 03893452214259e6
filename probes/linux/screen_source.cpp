// SPDX-License-Identifier: MIT
#include "probes/linux/screen_source.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// Null until a GUI registers its function; screenFromGui then gives nullopt and readScreenSize
// goes on to DRM.
GuiScreenSource guiScreen = nullptr;
}  // namespace

void SetGuiScreenSource(GuiScreenSource source) { guiScreen = source; }

std::optional<ScreenSize> screenFromGui() { return guiScreen ? guiScreen() : std::nullopt; }

// Goes through the connectors in name order and returns the first that is connected and has a
// readable mode. A connector that fails any step is skipped, so one bad entry does not hide the
// next display.
std::optional<ScreenSize> screenFromDrm(const LinuxRoots& roots) {
    const std::string drm = roots.sys + "/class/drm";
    DIR* dir = ::opendir(drm.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> connectors;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Connectors are named card<N>-<type>-<index>; the cards themselves have no "-".
        if (name.starts_with("card") && name.find('-') != std::string::npos)
            connectors.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so sorting keeps the choice the same from run to run. The order
    // is by text: "card10-..." comes before "card2-...".
    std::sort(connectors.begin(), connectors.end());
    for (const std::string& name : connectors) {
        const auto status = readFirstLine(drm + "/" + name + "/status");
        if (!status || trimSpace(*status) != "connected") continue;
        const auto mode = readFirstLine(drm + "/" + name + "/modes");  // "1920x1080"
        if (!mode) continue;
        const std::string_view text = trimSpace(*mode);
        const auto x = text.find('x');
        if (x == std::string_view::npos) continue;
        const auto width = parseUnsigned(text.substr(0, x));
        std::string_view rest = text.substr(x + 1);
        // Cuts at the first character that is no digit, so "1920x1080i" gives 1080; with digits
        // only, find_first_not_of gives npos and the whole text stays.
        rest = rest.substr(0, rest.find_first_not_of("0123456789"));  // "1080i" for interlaced
        const auto height = parseUnsigned(rest);
        // The upper bound also keeps both casts to int within range.
        if (!width || !height || *width > 100000 || *height > 100000) continue;
        return ScreenSize{static_cast<int>(*width), static_cast<int>(*height)};
    }
    return std::nullopt;
}

ScreenSize readScreenSize(const LinuxRoots& roots) {
    if (auto gui = screenFromGui()) return *gui;
    if (auto drm = screenFromDrm(roots)) return *drm;
    return {};
}

}  // namespace tansaku::probes::linuxfs
