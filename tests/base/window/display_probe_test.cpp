// SPDX-License-Identifier: MIT
// Whether a display can be opened: decided by connecting, never by the name alone.

#include "base/window/display_probe.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

// The sockets this process has open.
int openSockets() {
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return -1;
    while (const dirent* entry = ::readdir(fds)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(path.c_str(), target, sizeof target - 1) > 0 &&
            std::string_view(target).starts_with("socket:"))
            ++count;
    }
    ::closedir(fds);
    return count;
}

// An X server of the test's own on a free display (Xvfb picks it), ended with the test.
// It does not reset when its last client leaves, so that one check after another finds
// it answering at once.
class OwnXServer {
  public:
    OwnXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        int numbers[2];
        if (::pipe(numbers) != 0) return;
        const std::string program = xvfb.toStdString();
        const std::string fd = std::to_string(numbers[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(numbers[0]);
            ::execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                    "640x480x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(numbers[1]);
        char text[16] = {};
        std::size_t used = 0;
        while (pid_ > 0 && used < sizeof text - 1) {
            const ssize_t got = ::read(numbers[0], text + used, 1);
            if (got <= 0 || text[used] == '\n') break;
            ++used;
        }
        ::close(numbers[0]);
        if (used > 0) display_ = ":" + std::string(text, used);
    }
    ~OwnXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace

TEST(jobDisplay, TheXConnectionThatAnsweredStaysOpenUntilReleased) {
    // A server whose last client leaves resets itself, and the toolkit's connection would
    // wait for the reset: the check's connection stays until its choice goes or is
    // released.
    const OwnXServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb";
    const char* names[] = {"DISPLAY", "QT_QPA_PLATFORM"};
    std::optional<std::string> saved[2];
    for (int i = 0; i < 2; ++i)
        if (const char* old = std::getenv(names[i])) saved[i] = old;
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const int before = openSockets();
    {
        const hikyaku::DisplayChoice choice = hikyaku::ProbeDisplay();
        ASSERT_TRUE(choice.usable);
        EXPECT_EQ(choice.platform, "xcb");
        EXPECT_TRUE(choice.connection != nullptr);
        EXPECT_EQ(openSockets(), before + 1);
    }
    EXPECT_EQ(openSockets(), before);  // gone with its choice
    {
        const hikyaku::DisplayChoice choice = hikyaku::ProbeDisplay();
        ASSERT_TRUE(choice.usable);
        EXPECT_EQ(openSockets(), before + 1);
        hikyaku::ReleaseProbedDisplay();
        EXPECT_EQ(openSockets(), before);  // released while the choice lives
        hikyaku::ReleaseProbedDisplay();   // twice is harmless
    }
    EXPECT_EQ(openSockets(), before);
    // A display that does not answer keeps nothing.
    ::setenv("DISPLAY", ":4711", 1);
    EXPECT_TRUE(hikyaku::ProbeDisplay().connection == nullptr);
    EXPECT_EQ(openSockets(), before);
    for (int i = 0; i < 2; ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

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
