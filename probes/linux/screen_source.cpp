#include "probes/linux/screen_source.h"

#include <dirent.h>
#include <qpa/qplatformscreen.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

std::optional<ScreenSize> screenFromGui() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    // The window system's own pixel geometry of the screen: the logical size times the
    // scale is rounded twice and can miss by one (1366 at 150 % gives 911, then 1367).
    if (const QPlatformScreen* native = screen->handle()) {
        const QSize size = native->geometry().size();
        return ScreenSize{size.width(), size.height()};
    }
    const QSize size = screen->geometry().size();
    const qreal ratio = screen->devicePixelRatio();
    return ScreenSize{static_cast<int>(std::lround(size.width() * ratio)),
                      static_cast<int>(std::lround(size.height() * ratio))};
}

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
        rest = rest.substr(0, rest.find_first_not_of("0123456789"));  // "1080i" for interlaced
        const auto height = parseUnsigned(rest);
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
