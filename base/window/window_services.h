// SPDX-License-Identifier: MIT
#pragma once
// The window-system services that Tansaku and Hikyaku rely on, behind one small
// interface: message boxes, the screen-wide busy pointer, one pass of pending
// messages, modal display and timers. Form logic calls these, never the toolkit, so
// that a test can answer message boxes without a person and run without a display.
//
//   services()            the implementation in force (Qt by default)
//   ScopedServices        puts another implementation in force for a scope (tests)
//   QtWindowServices      qt_window_services.h
//   TerminalWindowServices terminal_window_services.h (no display: boxes go to stderr)
//   RecordingServices     recording_services.h (test double: answers and records boxes)

#include <functional>
#include <memory>
#include <string>

#include "base/window/native_window.h"

namespace tansaku::ui {

enum class MessageIcon { None, Exclamation, Information };

// One message box as it was asked for (what the test double records).
struct MessageBoxCall {
    std::u16string text;
    std::u16string caption;
    MessageIcon icon = MessageIcon::None;
};

// A repeating timer on the user-interface thread: while enabled it fires every period
// until disabled. Period 0 never fires; enabling (also when it is enabled already) and
// changing the period while enabled start a fresh period. Periods outside 0..65535 are
// clamped into that range. The handler may disable or destroy the timer.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void setInterval(int milliseconds) = 0;  // 0..65535
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual void setHandler(std::function<void()> handler) = 0;
};

// A small modal prompt for a password (the text says what for; the caption is the
// window's title).
struct PasswordPrompt {
    std::u16string text;
    std::u16string caption;
};

class WindowServices {
  public:
    virtual ~WindowServices() = default;

    // Modal box with one OK button; returns when it has been dismissed. The busy
    // pointer is restored first.
    virtual void messageBox(const MessageBoxCall& box) = 0;

    // Screen-wide pointer: hourglass or default.
    virtual void setBusyPointer(bool busy) = 0;
    virtual bool busyPointer() const = 0;

    // Handle every window message and event waiting now, once, then return.
    virtual void processPendingMessages() = 0;

    // Shows a dialog modally and returns when it has closed (nested event loop): on Qt
    // a QDialog's QWidget*, on Win32 the dialog's HWND (its owner disabled meanwhile).
    virtual void showModal(NativeWindow dialog) = 0;

    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Whether windows can be shown (a display and a GUI application are present).
    virtual bool hasDisplay() const = 0;

    // Asks for a password without showing what is typed; true with the text in
    // `password` when the user gave one, false when they cancelled or nobody can be
    // asked. The caller wipes `password` when done. By default nobody can be asked.
    virtual bool askPassword(const PasswordPrompt& prompt, std::u16string& password);
};

// The implementation in force: the one a ScopedServices put in force, else the Qt one
// while a QApplication with a screen runs (the offscreen platform counts), else the
// terminal one. Decided on every call, so an application made later is noticed.
WindowServices& services();

// Whether a QApplication with a screen is running in this process.
bool displayAvailable();

// The implementation in force when no ScopedServices has put one, and displayAvailable:
// chosen at link time. default_services_qt.cpp (in tansaku_ui) links Qt Widgets; the
// mail component has its own, which reaches the Qt services through its window plug-in.
WindowServices& defaultServices();

// Puts `replacement` in force until the object goes out of scope.
class ScopedServices {
  public:
    explicit ScopedServices(WindowServices& replacement);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    WindowServices* previous_;
};

}  // namespace tansaku::ui
