// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for the job: logs every window event in order and lets a test act inside
// each handler, as the job would.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "mail/forms/send_window_view.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

struct FakeEvents final : hikyaku::SendWindowEvents {
    std::vector<std::string> log;
    std::function<void()> load, activate;
    std::function<void(int)> button, queryUnload;

    void onLoad() override {
        log.push_back("load");
        if (load) load();
    }
    void onActivate() override {
        log.push_back("activate");
        if (activate) activate();
    }
    void onButton(int index) override {
        log.push_back("button " + std::to_string(index));
        if (button) button(index);
    }
    void onQueryUnload(int reason) override {
        log.push_back("unload " + std::to_string(reason));
        if (queryUnload) queryUnload(reason);
    }
};

// A nested wait as the job runs them: handles events until `done` holds (or a
// generous limit passes, so that a broken form fails the test instead of hanging it).
template <typename F>
bool waitUntil(F done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return done();
}

inline void waitFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}
