// SPDX-License-Identifier: MIT
// The screen as the running Qt GUI application sees it: Qt Gui, so it lives apart from the
// other probes, which the terminal faces use without it.
#include <qpa/qplatformscreen.h>

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "probes/linux/screen_source.h"

namespace tansaku::probes::linuxfs {

std::optional<ScreenSize> screenFromQtGui() {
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

void UseQtGuiScreen() { SetGuiScreenSource(&screenFromQtGui); }

}  // namespace tansaku::probes::linuxfs
