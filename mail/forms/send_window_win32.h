// SPDX-License-Identifier: MIT
#pragma once
// The send window as a Win32 dialog, made in code from an empty in-memory template (so
// that the dialog manager gives it access keys: Alt+S and Alt+X press the unseen
// buttons). Its controls carry the names of the form as control ids:
//   Frame1 (a group box without caption) around lblTitle and ProgressBar1 (comctl32's
//   progress bar, 0..100), StatusBar1 (comctl32's status bar; panel 1 is the status
//   line), cmdButton(0) "送信(&S)" and cmdButton(1) "終了(&X)", both to the right of the
//   visible client area.
//
// Events reach SendWindowEvents as follows:
//   onLoad          once per display, from showModal, before the window is shown
//   onActivate      once per display, from the window's own loop, once it is shown
//   onButton        a button pressed (BN_CLICKED: Alt+S, Alt+X, or a click)
//   onQueryUnload   0 for the close box, the control menu or Alt+F4; 1 for close(); once
//                   per display (a close() from inside it is absorbed)
// Escape and Enter do nothing. While the window shows, the thread's other top-level
// windows are disabled, as under any modal window, and enabled again when it closes.

#include <windows.h>

#include <vector>

#include "mail/forms/send_window_view.h"

namespace hikyaku {

class SendWindowWin32 final : public SendWindowView {
  public:
    static constexpr int ClientWidthTwips = 3855;
    static constexpr int ClientHeightTwips = 1500;

    // Control ids (GetDlgItem).
    enum ControlId : int {
        Frame1 = 100,
        lblTitle = 101,
        ProgressBar1 = 102,
        StatusBar1 = 103,
        cmdButton0 = 110,  // cmdButton(index) is cmdButton0 + index
    };

    explicit SendWindowWin32(SendWindowEvents& events);
    ~SendWindowWin32() override;
    SendWindowWin32(const SendWindowWin32&) = delete;
    SendWindowWin32& operator=(const SendWindowWin32&) = delete;

    void setCaption(const std::u16string& caption) override;
    void setTitleText(const std::u16string& text) override;
    std::u16string titleText() const override;
    void setProgress(int value) override;
    int progress() const override;
    void setStatusText(const std::u16string& text) override;
    std::u16string statusText() const override;
    void placeOnScreen() override;
    void showModal() override;
    void close() override;
    bool isOpen() const override;

    // The dialog window (frmSendEmail).
    HWND window() const { return window_; }

  private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    void unload(int reason);
    void disableOthers();
    void enableOthers();

    SendWindowEvents& events_;
    HWND window_ = nullptr;
    std::u16string statusText_;   // as set, before it was fitted onto one line
    std::vector<HWND> disabled_;  // the windows this display disabled
    bool open_ = false;
    bool unloading_ = false;
    bool activated_ = false;
    int display_ = 0;
};

}  // namespace hikyaku
