// SPDX-License-Identifier: MIT
#pragma once
// The main window frmSystem as a Win32 window, made in code from an empty in-memory dialog
// template (so that the dialog manager gives it Tab and the buttons' access keys). Its
// controls carry the names of the form as control ids:
//   Frame1-Frame5   the five group frames: Frame2 "システム情報" top left, Frame1
//                   "ドライブ情報：" top right, Frame4 "ネットワーク情報" bottom left,
//                   Frame3 "起動情報" and under it Frame5 "メール送信" bottom right
//   lblTitle0 + i   the captions, in the order they are made
//   lblValue0 + L   the value label of panel::Label L: one line, a value too long for it
//                   ends in "…" and its tool-tip holds the whole text (the WINS labels
//                   have a tip of their own, which the whole text then joins)
//   txtDrive        the read-only drive list, in a fixed-pitch font
//   txtSmtpServer + MailField   the five mail boxes, each with its tip
//   cmdButton0 + i  cmdButton(0) "送信(&S)", a picture above its caption; cmdButton(1) the
//                   small picture-only settings button left of it
//   StatusBar1      messages | date | time; the clock ticks each second
// The menu bar holds "ﾌｧｲﾙ(&F)" with mnuFileItem0 + i (i = 0, 2, 3; 1 is the line).
//
// The layout is in twips (the client area at least 10,065 × 7,500) at the resolution of
// the monitor the window is on, and follows it to another monitor (WM_DPICHANGED). When
// the values are in (show), the window grows until every one can be read whole, as far
// as the monitor's work area allows; the captions' column fits the font.
//
// Events reach SystemWindowEvents as follows:
//   onButton          BN_CLICKED of a cmdButton (a click, Space, Alt+S)
//   onMenuItem        a menu item chosen (index 0, 2, 3)
//   onMailFieldFocus  EN_SETFOCUS of a mail box; after a click has placed the caret, so
//                     the selection the logic makes stays
//   onUnload          the close box, the system menu, Alt+F4 or close(); once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "app/frm_system/system_window_view.h"
#include "base/window/controls_win32.h"

namespace tansaku {

class SystemWindowWin32 final : public SystemWindowView {
  public:
    static constexpr int ClientWidthTwips = 10065;
    static constexpr int ClientHeightTwips = 7500;

    // Control ids (GetDlgItem) and menu command ids.
    enum ControlId : int {
        Frame1 = 101,  // FrameN is Frame1 - 1 + N
        Frame2,
        Frame3,
        Frame4,
        Frame5,
        txtDrive = 110,
        txtSmtpServer = 120,  // + static_cast<int>(MailField)
        cmdButton0 = 130,
        StatusBar1 = 140,
        lblTitle0 = 200,
        lblValue0 = 300,     // + static_cast<int>(panel::Label)
        mnuFileItem0 = 400,  // + index
    };

    explicit SystemWindowWin32(SystemWindowEvents& events);
    ~SystemWindowWin32() override;
    SystemWindowWin32(const SystemWindowWin32&) = delete;
    SystemWindowWin32& operator=(const SystemWindowWin32&) = delete;

    void setCaption(const std::u16string& caption) override;
    void centreOnScreen() override;
    void setLabel(panel::Label label, const std::u16string& text) override;
    std::u16string label(panel::Label label) const override;
    void setDriveText(const std::u16string& text) override;
    std::u16string driveText() const override;
    void setMailField(MailField field, const std::u16string& text) override;
    std::u16string mailField(MailField field) const override;
    void selectMailField(MailField field, int start, int length) override;
    void setStatusText(const std::u16string& text) override;
    std::u16string statusText() const override;
    void show() override;
    void close() override;
    NativeWindow dialogParent() override;  // the main window's HWND

    HWND window() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    HWND toolTips() const { return tips_; }
    int dpi() const { return dpi_; }
    // Lays the controls out again, for the texts they hold now.
    void layout();

    // The clock's panels: "2027/01/04" and "13:05:09".
    static std::u16string DateText(const SYSTEMTIME& time);
    static std::u16string TimeText(const SYSTEMTIME& time);

  private:
    struct Rows;  // the frames' rows of captions and values

    friend INT_PTR CALLBACK ui::win32::DialogProcOf<SystemWindowWin32>(HWND, UINT, WPARAM, LPARAM);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    void makeFonts();
    void makePictures();
    void tick();
    void unload();
    void updateTip(panel::Label label);
    void placeStatusParts();
    int px(int twips) const { return MulDiv(twips, dpi_, 1440); }

    SystemWindowEvents& events_;
    std::unique_ptr<Rows> rows_;
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HMENU menu_ = nullptr;
    HFONT font_ = nullptr;
    HFONT fixedFont_ = nullptr;
    HICON sendPicture_ = nullptr;
    HICON settingsPicture_ = nullptr;
    HICON icon_ = nullptr;
    void* pictureList_ = nullptr;  // the send button's image list (HIMAGELIST)
    int dpi_ = 96;
    std::u16string driveText_;  // as set (the box shows CR LF line ends)
    std::array<std::u16string, panel::LabelCount> tipTexts_;
    bool centred_ = false;
    bool unloaded_ = false;
};

}  // namespace tansaku
