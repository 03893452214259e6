// SPDX-License-Identifier: MIT
#pragma once
// The window services of Tansaku.exe's terminal face (--report, --json, --send): what
// would be a message box is a line on standard error ("caption: text"), a password is
// asked on the console without echo (ReadTerminalSecret), and the rest is the Win32
// services' own (pending messages, timers, modal loops). No display: nothing of the
// program opens a window of its own meanwhile; the mail component has its own services.

#include "base/window/window_services.h"

namespace tansaku {

class ConsoleServices final : public ui::WindowServices {
  public:
    void messageBox(const ui::MessageBoxCall& box) override;
    void setBusyPointer(bool busy) override { busy_ = busy; }
    bool busyPointer() const override { return busy_; }
    void processPendingMessages() override;
    void showModal(NativeWindow dialog) override;
    std::unique_ptr<ui::Timer> createTimer() override;
    bool hasDisplay() const override { return false; }
    bool askPassword(const ui::PasswordPrompt& prompt, std::u16string& password) override;

  private:
    bool busy_ = false;
};

}  // namespace tansaku
