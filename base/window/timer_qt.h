// SPDX-License-Identifier: MIT
#pragma once
// The QTimer-backed Timer that every WindowServices implementation hands out. It needs
// a QCoreApplication (or QApplication) event loop on the same thread to fire.

#include <QTimer>

#include "base/window/window_services.h"

namespace tansaku::ui {

class QtTimer final : public Timer {
  public:
    QtTimer();

    void setInterval(int milliseconds) override;
    int interval() const override;
    void setEnabled(bool enabled) override;
    bool enabled() const override;
    void setHandler(std::function<void()> handler) override;

  private:
    void restart();
    void fire();

    QTimer timer_;
    std::function<void()> handler_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace tansaku::ui
