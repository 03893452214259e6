// Whether a display can be opened: decided by connecting, never by the name alone.

#include "base/window/display_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using hikyaku::ProbeDisplay;

TEST(jobDisplay, MustAnswerBeforeAWindowIsMade) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"offscreen", nullptr, nullptr, true},
        {"minimal", "127.0.0.1:59", nullptr, true},  // a platform that needs no display
        {nullptr, ":4711", nullptr, false},          // no such X server here
        {nullptr, "127.0.0.1:59", nullptr, false},   // nothing answers on loopback port 6059
        {"xcb", "127.0.0.1:59", nullptr, false},
        {"xcb;offscreen", "127.0.0.1:59", nullptr, true},  // Qt falls back along the list
        {nullptr, nullptr, "no-such-wayland-socket", false},
        {"wayland", nullptr, "no-such-wayland-socket", false},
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
        EXPECT_EQ(ProbeDisplay().usable, c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
