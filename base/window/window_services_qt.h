// SPDX-License-Identifier: MIT
#pragma once
// Window-system services on Qt Widgets: QMessageBox with one OK button, the
// application-wide override cursor as the busy pointer, QDialog::exec for modal
// display. Needs a running QApplication.

#include "base/window/window_services.h"

namespace tansaku::ui {

class QtWindowServices final : public WindowServices {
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
    bool busy_ = false;  // whether this object holds an override cursor
};

}  // namespace tansaku::ui
