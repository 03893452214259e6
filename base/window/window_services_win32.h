// SPDX-License-Identifier: MIT
#pragma once
// The window-system services on Win32, all text through the wide calls:
//   messageBox       MessageBoxW, task-modal, owned by the thread's active window
//   busy pointer     IDC_WAIT while busy; the program's windows answer WM_SETCURSOR with
//                    CurrentPointer() so that it stays while the mouse moves over them
//   pending messages one pass of the thread's queue (a WM_QUIT is put back)
//   timers           Win32Timer (win32_timer.h)
//   askPassword      a small modal dialog with a hidden-text field, OK and Cancel
//   showModal        RunModalLoop (ui_win32.h) on the dialog's HWND

#include <windows.h>

#include "base/window/window_services.h"

namespace tansaku::ui::win32 {

class Win32WindowServices final : public WindowServices {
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
    HCURSOR before_ = nullptr;  // the pointer shown before the hourglass
};

// The pointer the program's windows show: the hourglass while the services in force
// say busy, else the arrow.
HCURSOR CurrentPointer();

// The password prompt's dialog, for tests that answer it: its field and its caption.
inline constexpr int PasswordFieldId = 1001;
inline constexpr int PasswordTextId = 1002;

}  // namespace tansaku::ui::win32
