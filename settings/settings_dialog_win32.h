// SPDX-License-Identifier: MIT
#pragma once
// frmSetting as a Win32 dialog, made in code from an empty in-memory template (the dialog
// manager gives it Tab and the access keys). Its controls carry the names of the form as
// control ids: lblWindow; frameSmtp with lblSmtpServer, txtSmtpServer, lblSmtpPort,
// txtSmtpPort; frameEmail with lblTo, txtTo, lblFrom, txtFrom, lblSubject, txtSubject;
// cmdButton0 + i (0 "保存(&S)", 1 "ｷｬﾝｾﾙ(&C)", 2 "ﾊﾞｰｼﾞｮﾝ情報(&A)"); the picture button
// cmdHelp. Below them the secure-mail group frameSecurity (cboSecurity, txtUser,
// txtPassword, never shown, and lblSecretStore when there is no secret store) and the
// form of the mail, frameFormat (cboCharset).
//
// The layout is in twips (the classic client area 5760 × 2595, then the two groups) at
// the resolution of the monitor, grown with the font where a 9-point line is taller than
// the layout's 180 twips. No button is the default or the cancel button: Enter and Esc
// press none. A text box that receives the focus (Tab, a click, the logic) selects its
// whole text, at most 65,000 characters.
//
// Events reach SettingsDialogEvents as follows:
//   onLoad          once per display, from showModal, before the dialog is shown
//   onButton        BN_CLICKED of a cmdButton (a click, Space, its access key)
//   onHelp          BN_CLICKED of cmdHelp
//   onQueryUnload   the close box, the system menu or Alt+F4; not for close()
// While it shows, the window it was opened from (and that one's owners) takes no input.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/window/controls_win32.h"
#include "settings/settings_dialog.h"

namespace tansaku {

class SettingsDialogWin32 final : public SettingsDialogView {
  public:
    static constexpr int ClientWidthTwips = 5760;
    static constexpr int ClientHeightTwips = 2595;  // the five fields and the buttons
    static constexpr int SecurityTopTwips = 2580;
    static constexpr int SecurityHeightTwips = 1560;
    static constexpr int FormatTopTwips = SecurityTopTwips + SecurityHeightTwips + 60;
    static constexpr int FormatHeightTwips = 570;
    static constexpr int DialogHeightTwips = FormatTopTwips + FormatHeightTwips + 90;

    enum ControlId : int {
        lblWindow = 100,
        frameSmtp,
        lblSmtpServer,
        txtSmtpServer,
        lblSmtpPort,
        txtSmtpPort,
        frameEmail,
        lblTo,
        txtTo,
        lblFrom,
        txtFrom,
        lblSubject,
        txtSubject,
        cmdButton0 = 120,  // + index
        cmdHelp = 130,
        frameSecurity = 140,
        lblSecurity,
        cboSecurity,
        lblUser,
        txtUser,
        lblPassword,
        txtPassword,
        lblSecretStore,
        frameFormat = 150,
        lblCharset,
        cboCharset,
    };

    // owner: the window the dialog is modal to (may be null). showAbout: opens the about
    // box modally above the dialog's window.
    SettingsDialogWin32(HWND owner, std::function<void(HWND dialog)> showAbout);
    ~SettingsDialogWin32() override;
    SettingsDialogWin32(const SettingsDialogWin32&) = delete;
    SettingsDialogWin32& operator=(const SettingsDialogWin32&) = delete;

    void setCaption(const std::u16string& caption) override;
    void setFieldText(SettingsField field, const std::u16string& text) override;
    std::u16string fieldText(SettingsField field) const override;
    void focusField(SettingsField field) override;
    void setSecurityMode(const std::u16string& mode) override;
    std::u16string securityMode() const override;
    void setUserName(const std::u16string& user) override;
    std::u16string userName() const override;
    void focusUserName() override;
    void setPassword(const SecretText& password) override;
    SecretText password() const override;
    void setMailCharset(const std::u16string& charset) override;
    std::u16string mailCharset() const override;
    void setSecretStoreAvailable(bool available) override;
    void showAboutBox() override;
    void close() override;

    // Who hears the dialog's events; set before showModal.
    void setEvents(SettingsDialogEvents& events) { events_ = &events; }
    // onLoad, then the dialog modally until it is unloaded.
    void showModal();
    bool isOpen() const { return open_; }

    HWND window() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    HWND field(SettingsField which) const;
    HWND toolTips() const { return tips_; }
    // Pixels for twips at the dialog's scale.
    int px(int twips) const { return MulDiv(twips, scale_, 1440); }

  private:
    struct Choice {
        std::u16string key;
        std::u16string text;
    };

    friend INT_PTR CALLBACK ui::win32::DialogProcOf<SettingsDialogWin32>(HWND, UINT, WPARAM, LPARAM);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    RECT twipsRect(int left, int top, int width, int height, bool text = false) const;
    void selectWhole(HWND edit) const;
    void unload();
    static void choose(HWND box, std::vector<Choice>& choices, const std::u16string& key);

    HWND owner_;
    std::function<void(HWND)> showAbout_;
    SettingsDialogEvents* events_ = nullptr;
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    int scale_ = 96;  // the layout's dots per inch: the monitor's, or more for a tall font
    int line_ = 12;
    std::vector<Choice> securityChoices_;
    std::vector<Choice> charsetChoices_;
    bool open_ = false;
};

}  // namespace tansaku
