// SPDX-License-Identifier: MIT
// For the start-up benchmark (bench/app/start_vs_peers.py), shared by tansaku's window and
// the empty window it is measured against: once a top-level window's first paint has been
// flushed and the X server has answered a request sent after it (so the picture is on
// the display, not only on its way), writes the moment to standard error as
// "painted <CLOCK_MONOTONIC nanoseconds>" and ends the program. Header only, so that each
// program takes it without another library; nothing here runs unless it is installed.
#pragma once

#include <dlfcn.h>
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace tansaku::ui {

// One round trip on Qt's own X connection, through the libxcb the platform plugin has
// loaded; nothing on other platforms.
inline void WaitForTheDisplay() {
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    if (!x11 || !x11->connection()) return;
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!xcb) return;
    struct Cookie {
        unsigned int sequence;
    };
    using Ask = Cookie (*)(xcb_connection_t*);
    using Reply = void* (*)(xcb_connection_t*, Cookie, void**);
    const auto ask = reinterpret_cast<Ask>(::dlsym(xcb, "xcb_get_input_focus"));
    const auto reply = reinterpret_cast<Reply>(::dlsym(xcb, "xcb_get_input_focus_reply"));
    if (ask && reply) std::free(reply(x11->connection(), ask(x11->connection()), nullptr));
    ::dlclose(xcb);
#endif
}

class QuitAfterFirstPaint final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window's paint event comes first in its repaint; its children and the flush
        // follow in the same pass, before the event loop runs the timer.
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            painted_ = true;
            QTimer::singleShot(0, qApp, [] {
                WaitForTheDisplay();
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "painted %lld\n",
                             static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

  private:
    bool painted_ = false;
};

}  // namespace tansaku::ui
