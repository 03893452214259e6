// SPDX-License-Identifier: MIT
#pragma once
// frmAbout as a Win32 dialog, made in code from an empty in-memory template. Its controls
// carry the names of the form as control ids: picIcon (the program's icon), lblTitle (large
// and bold), lblVersion, lblLegalNotice (wraps), lblURL (a link control: a click, or Enter
// and Space while it has the focus), an etched line, lblDisclaimer (the memory line), cmdOK
// (the default button: Enter) and cmdSysInfo "ｼｽﾃﾑ情報(&S)...". The box is centred on
// the screen, at least 5,730 × 3,855 twips, and grows until every text fits.
//
// Events reach AboutBoxEvents as follows:
//   onLoad       once per display, from showModal, before the box is shown
//   onOk         cmdOK pressed (a click, Space, Enter)
//   onSysInfo    cmdSysInfo pressed (a click, Space, Alt+S)
//   onUrlClick   the link clicked, or Enter/Space on it
// Esc, the close box and Alt+F4 close the box without an event.

#include <windows.h>

#include "base/window/controls_win32.h"
#include "settings/about_box.h"

namespace tansaku {

class AboutBoxWin32 final : public AboutBoxView {
  public:
    static constexpr int ClientWidthTwips = 5730;
    static constexpr int ClientHeightTwips = 3855;

    enum ControlId : int {
        picIcon = 100,
        lblTitle,
        lblVersion,
        lblLegalNotice,
        lblURL,
        lineSeparator,
        lblDisclaimer,
        cmdOK = IDOK,
        cmdSysInfo = 110,
    };

    // owner: the window the box is modal to (may be null).
    explicit AboutBoxWin32(HWND owner);
    ~AboutBoxWin32() override;
    AboutBoxWin32(const AboutBoxWin32&) = delete;
    AboutBoxWin32& operator=(const AboutBoxWin32&) = delete;

    void setCaption(const std::u16string& caption) override;
    void setTitle(const std::u16string& text) override;
    void setVersion(const std::u16string& text) override;
    void setLegalNotice(const std::u16string& text) override;
    void setMemoryLine(const std::u16string& text) override;
    void setUrl(const std::u16string& text) override;
    void close() override;

    void setEvents(AboutBoxEvents& events) { events_ = &events; }
    // onLoad, then the box modally until it is unloaded.
    void showModal();
    bool isOpen() const { return open_; }

    HWND window() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    const std::u16string& url() const { return url_; }
    int px(int twips) const { return MulDiv(twips, dpi_, 1440); }
    // Places the controls for the texts they hold now, and the box's size with them.
    void layout();
    void showIcon();  // the program's icon at the box's resolution

  private:
    friend INT_PTR CALLBACK ui::win32::DialogProcOf<AboutBoxWin32>(HWND, UINT, WPARAM, LPARAM);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    void unload();

    HWND owner_;
    AboutBoxEvents* events_ = nullptr;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT titleFont_ = nullptr;
    HICON icon_ = nullptr;
    int dpi_ = 96;
    std::u16string url_;
    bool open_ = false;
};

}  // namespace tansaku
