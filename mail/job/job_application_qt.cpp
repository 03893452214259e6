// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <string>

#include "base/window/display_probe.h"
#include "mail/forms/gui_side.h"
#include "mail/job/job_application.h"

namespace hikyaku {

namespace {

constexpr char16_t NoWindowPart[] =
    u"ウィンドウの部品（libhikyaku-gui.so）を読み込めないため、端末で送ります。";

// A window can only be made on the process's main thread (on Linux its thread's id is the
// process's); a host that calls from a worker thread gets the terminal form.
bool onMainThread() { return ::gettid() == ::getpid(); }

bool onApplicationThread(const QCoreApplication& app) {
    return app.thread() == QThread::currentThread();
}

// Qt warns on standard error when the application object is made off the main thread.
// That is the host's choice, and its standard error is not ours to write to: that one
// message is held back while the object is made, every other one goes where it went.
QtMessageHandler outerHandler = nullptr;

void holdBackThreadWarning(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (message.contains(QLatin1String("not created in the main() thread"))) return;
    if (outerHandler) outerHandler(type, context, message);
}

std::unique_ptr<QCoreApplication> quietCoreApplication(int& argc, char** argv) {
    if (onMainThread()) return std::make_unique<QCoreApplication>(argc, argv);
    outerHandler = qInstallMessageHandler(holdBackThreadWarning);
    std::unique_ptr<QCoreApplication> app;
    try {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } catch (...) {
        qInstallMessageHandler(outerHandler);
        throw;
    }
    qInstallMessageHandler(outerHandler);
    return app;
}

// Socket notices and timers need an event dispatcher on the thread that runs the job; a
// thread the host started itself (std::thread) has none until an event loop is made.
void ensureEventDispatcher() { QEventLoop made; }

}  // namespace

// The application object the job runs under when the host has none of its own: a
// QApplication (and so the send dialog) only when a display has actually been opened, the
// Widgets half could be loaded and the call comes from the main thread, else a
// QCoreApplication and the terminal form. A host that runs a QApplication gets the Widgets
// half loaded, so that it gets the dialog (when it calls from the application's thread).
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
        if (host->inherits("QApplication") && onApplicationThread(*host) && !LoadGuiSide())
            note_ = NoWindowPart;
        ensureEventDispatcher();
        return;
    }
    state_ = std::make_unique<State>();
    State& s = *state_;
    const DisplayChoice display = onMainThread() ? ProbeDisplay() : DisplayChoice{};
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
        s.app = quietCoreApplication(s.argc, s.argv);
    }
    ensureEventDispatcher();
}

JobApplication::~JobApplication() = default;

}  // namespace hikyaku
