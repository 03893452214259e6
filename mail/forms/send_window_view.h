// SPDX-License-Identifier: MIT
#pragma once
// The send window as the job logic sees it. The job (send_job.h) owns what happens;
// a view only shows it and reports the user's actions back through SendWindowEvents.
// Two views exist: a Qt dialog (send_window_qt.h) and a terminal form for processes
// without a display (send_window_terminal.h); createSendWindow picks one.

#include <memory>
#include <string>

namespace hikyaku {

// What the window reports to the job. Handlers run on the user-interface thread.
class SendWindowEvents {
  public:
    virtual ~SendWindowEvents() = default;
    virtual void onLoad() = 0;             // once, before the window is first shown
    virtual void onActivate() = 0;         // the window became active after being shown
    virtual void onButton(int index) = 0;  // 0 "送信(&S)" (Alt+S), 1 "終了(&X)" (Alt+X)
    // The window is about to close. reason 0: the user closed it from the close box or
    // control menu; 1: the program closed it (close()). The close is never cancelled.
    virtual void onQueryUnload(int reason) = 0;
    // Whether the host asked for the terminal form's lines on standard error whatever that
    // is (a pipe, a file). Without asking, the form writes only to a terminal.
    virtual bool statusLinesAsked() const { return true; }
};

class SendWindowView {
  public:
    virtual ~SendWindowView() = default;

    virtual void setCaption(const std::u16string& caption) = 0;
    virtual void setTitleText(const std::u16string& text) = 0;  // lblTitle
    virtual std::u16string titleText() const = 0;
    virtual void setProgress(int value) = 0;  // ProgressBar1, 0..100
    virtual int progress() const = 0;
    virtual void setStatusText(const std::u16string& text) = 0;  // StatusBar1, panel 1
    virtual std::u16string statusText() const = 0;

    // Top = (screen height × 0.85) / 2 − window height / 2, left centred.
    virtual void placeOnScreen() = 0;

    // Shows the window modally: onLoad, then onActivate, then the nested event loop
    // until the window is closed. Returns once it has closed.
    virtual void showModal() = 0;

    // The program closes the window (reason 1). Safe to call when already closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Whether a person can answer the window (press its buttons, close it). A window on
    // the screen always can; the terminal form only when standard input is a terminal
    // of the foreground. A job that would wait for a person who cannot come does not.
    virtual bool canAskUser() const { return true; }
    // The job waits for a person: `hint` says what to do. `enterCloses` false: the next
    // Enter presses the send button; true: it closes the window as the close box does.
    // The dialog needs no hint (its controls speak for themselves).
    virtual void promptUser(const std::u16string& hint, bool enterCloses) {
        (void)hint;
        (void)enterCloses;
    }
};

// A Qt dialog when the process is a GUI application with a display, else the terminal form.
std::unique_ptr<SendWindowView> createSendWindow(SendWindowEvents& events);

}  // namespace hikyaku
