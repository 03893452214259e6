// SPDX-License-Identifier: MIT
#pragma once
// A send window for the job's tests: it keeps what the job shows (every status text in
// order, every progress value, the title), runs the modal loop like the real forms, and
// lets a test act as the user at chosen moments.

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "mail/forms/send_window_view.h"

namespace jobtest {

class FakeWindow final : public hikyaku::SendWindowView {
  public:
    explicit FakeWindow(hikyaku::SendWindowEvents& events) : events_(events) {}

    // What the job showed, kept after the window is gone.
    struct Record {
        QString caption;
        QStringList statuses;
        std::vector<int> progress;
        QString title;
        bool placed = false;
        int loads = 0;
        int activations = 0;
        std::vector<int> queryUnloads;
        QStringList prompts;
    };
    static Record& last() {
        static Record r;
        return r;
    }

    // Runs after each status text is shown, with the window: a test presses buttons or
    // closes the window from here (as a user would while the window is up).
    static std::function<void(FakeWindow&, const QString&)>& onStatus() {
        static std::function<void(FakeWindow&, const QString&)> f;
        return f;
    }

    void setCaption(const std::u16string& caption) override {
        last().caption = QString::fromStdU16String(caption);
    }
    void setTitleText(const std::u16string& text) override {
        last().title = QString::fromStdU16String(text);
    }
    std::u16string titleText() const override { return last().title.toStdU16String(); }
    void setProgress(int value) override {
        progress_ = value;
        last().progress.push_back(value);
    }
    int progress() const override { return progress_; }
    void setStatusText(const std::u16string& given) override {
        const QString text = QString::fromStdU16String(given);
        status_ = text;
        last().statuses.push_back(text);
        if (onStatus()) onStatus()(*this, text);
    }
    std::u16string statusText() const override { return status_.toStdU16String(); }
    void placeOnScreen() override { last().placed = true; }

    void showModal() override {
        open_ = true;
        ++last().loads;
        events_.onLoad();
        if (open_) {
            ++last().activations;
            events_.onActivate();
        }
        while (open_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void close() override { unload(1); }
    bool isOpen() const override { return open_; }
    bool canAskUser() const override { return !noUser(); }
    void promptUser(const std::u16string& hint, bool enterCloses) override {
        last().prompts.push_back(QString::fromStdU16String(hint));
        (void)enterCloses;
    }

    // Whether the window has nobody to answer it (a terminal form without a terminal).
    static bool& noUser() {
        static bool none = false;
        return none;
    }

    // The user's actions.
    void pressSend() { events_.onButton(0); }
    void pressClose() { events_.onButton(1); }
    void closeBox() { unload(0); }

  private:
    void unload(int reason) {
        if (!open_ || unloading_) return;
        unloading_ = true;
        last().queryUnloads.push_back(reason);
        events_.onQueryUnload(reason);
        unloading_ = false;
        open_ = false;
    }

    hikyaku::SendWindowEvents& events_;
    QString status_;
    int progress_ = 0;
    bool open_ = false;
    bool unloading_ = false;
};

}  // namespace jobtest
