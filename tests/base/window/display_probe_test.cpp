// SPDX-License-Identifier: MIT
// Whether a display can be opened: decided by connecting, never by the name alone.

#include "base/window/display_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <cstdlib>
#include <string>

using hikyaku::ProbeDisplay;

namespace {

// Without Qt's Wayland plug-in a Wayland display is never tried: its reason is the
// missing plug-in, not the silence.
std::string expectedReasons(std::string reasons) {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    if (platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) {
        const std::string named = "WAYLAND_DISPLAY=no-such-wayland-socket";
        if (const auto at = reasons.find(named); at != std::string::npos)
            reasons.replace(at, named.size(), "no plug-in: wayland");
    }
    return reasons;
}

}  // namespace

TEST(jobDisplay, MustAnswerBeforeAWindowIsMade) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
        const char* silent;  // the named displays that did not answer, joined by " "
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, ""},  // none named
        {"offscreen", nullptr, nullptr, true, ""},
        {"minimal", "127.0.0.1:59", nullptr, true, ""},       // a platform that needs no display
        {nullptr, ":4711", nullptr, false, "DISPLAY=:4711"},  // no such X server here
        // nothing answers on loopback port 6059
        {nullptr, "127.0.0.1:59", nullptr, false, "DISPLAY=127.0.0.1:59"},
        {"xcb", "127.0.0.1:59", nullptr, false, "DISPLAY=127.0.0.1:59"},
        {"xcb;offscreen", "127.0.0.1:59", nullptr, true, ""},  // Qt falls back along the list
        {nullptr, nullptr, "no-such-wayland-socket", false,
         "WAYLAND_DISPLAY=no-such-wayland-socket"},
        {"wayland", nullptr, "no-such-wayland-socket", false,
         "WAYLAND_DISPLAY=no-such-wayland-socket"},
        {nullptr, ":4711", "no-such-wayland-socket", false,
         "DISPLAY=:4711 WAYLAND_DISPLAY=no-such-wayland-socket"},
    };
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* old = std::getenv(names[i]);
        had[i] = old != nullptr;
        if (old) saved[i] = old;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.platform, c.display, c.wayland};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        const hikyaku::DisplayChoice choice = ProbeDisplay();
        std::string reasons;
        for (const std::string& name : choice.silent)
            reasons += (reasons.empty() ? "" : " ") + name;
        for (const std::string& platform : choice.withoutPlugin)
            reasons += (reasons.empty() ? "no plug-in: " : " no plug-in: ") + platform;
        EXPECT_EQ(choice.usable, c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
        EXPECT_EQ(reasons, expectedReasons(c.silent)) << (c.platform ? c.platform : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
