// SPDX-License-Identifier: MIT
#pragma once
// Window-system services for a process without a display (or without a GUI
// application): a message box is written to standard error as "caption: text" and is
// answered at once; the pointer calls only keep the state; timers are QTimers on the
// QCoreApplication event loop; modal display runs a dialog only if a QApplication
// exists, else it returns at once.

#include "base/window/window_services.h"

namespace tansaku::ui {

class TerminalWindowServices final : public WindowServices {
  public:
    void messageBox(const MessageBoxCall& box) override;
    void setBusyPointer(bool busy) override;
    bool busyPointer() const override;
    void processPendingMessages() override;
    void showModal(NativeWindow dialog) override;
    std::unique_ptr<Timer> createTimer() override;
    bool hasDisplay() const override;
    bool askPassword(const PasswordPrompt& prompt, std::u16string& password) override;

  private:
    bool busy_ = false;
};

}  // namespace tansaku::ui
