// SPDX-License-Identifier: MIT
#include "base/window/timer_qt.h"

#include <algorithm>

namespace tansaku::ui {

QtTimer::QtTimer() {
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
}

void QtTimer::setInterval(int milliseconds) {
    interval_ = std::clamp(milliseconds, 0, 65535);
    restart();
}

int QtTimer::interval() const { return interval_; }

void QtTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

bool QtTimer::enabled() const { return enabled_; }

void QtTimer::setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

void QtTimer::restart() {
    // A period of 0 keeps the timer enabled but silent.
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

void QtTimer::fire() {
    // The handler may destroy this timer: work on a copy and touch no member after it.
    auto handler = handler_;
    if (handler) handler();
}

}  // namespace tansaku::ui
