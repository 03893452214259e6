// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <string>

#include "base/window/display_probe.h"
#include "mail/forms/gui_side.h"
#include "mail/job/job_application.h"

namespace hikyaku {

namespace {

constexpr char16_t NoWindowPart[] =
    u"ウィンドウの部品（libhikyaku-gui.so）を読み込めないため、端末で送ります。";

}  // namespace

// The application object the job runs under when the host has none of its own: a
// QApplication (and so the send dialog) only when a display has actually been opened and
// the Widgets half could be loaded, else a QCoreApplication and the terminal form. A host
// that runs a QApplication gets the Widgets half loaded, so that it gets the dialog.
struct JobApplication::State {
    static inline char name[] = "hikyaku";
    static inline char platformOption[] = "-platform";
    std::string platform;
    char* argv[4] = {name, nullptr, nullptr, nullptr};
    int argc = 1;
    std::unique_ptr<QCoreApplication> app;
};

JobApplication::JobApplication() {
    if (const QCoreApplication* host = QCoreApplication::instance()) {
        if (host->inherits("QApplication") && !LoadGuiSide()) note_ = NoWindowPart;
        return;
    }
    state_ = std::make_unique<State>();
    State& s = *state_;
    const DisplayChoice display = ProbeDisplay();
    const GuiSide* gui = display.usable ? LoadGuiSide() : nullptr;
    if (display.usable && !gui) note_ = NoWindowPart;
    if (gui) {
        s.platform = display.platform;
        if (!s.platform.empty()) {
            s.argv[s.argc++] = State::platformOption;
            s.argv[s.argc++] = s.platform.data();
        }
        s.argv[s.argc] = nullptr;
        s.app = gui->makeApplication(s.argc, s.argv);
    } else {
        s.app = std::make_unique<QCoreApplication>(s.argc, s.argv);
    }
}

JobApplication::~JobApplication() = default;

}  // namespace hikyaku
