// SPDX-License-Identifier: MIT
#pragma once
// The main window as its logic (frm_system.h) sees it. The logic decides what happens;
// a view only shows it and reports the user's actions back through SystemWindowEvents.
// The Qt view is system_window_qt.h; tests use their own.

#include <memory>
#include <string>

#include "app/panel/panel_labels.h"
#include "base/window/native_window.h"

namespace tansaku {

// The five mail boxes of the frame "メール送信".
enum class MailField { SmtpServer, SmtpPort, SmtpTo, SmtpFrom, SmtpSubject };

class SystemWindowEvents {
  public:
    virtual ~SystemWindowEvents() = default;
    virtual void onButton(int index) = 0;  // cmdButton: 0 "送信(&S)", 1 settings
    virtual void onMenuItem(int index) = 0;  // mnuFileItem: 0 終了, 2 ﾍﾙﾌﾟ, 3 ﾊﾞｰｼﾞｮﾝ情報
    virtual void onMailFieldFocus(MailField) = 0;  // by Tab, Shift+Tab or a click
    // The window is being closed by any means (menu, close box, system menu); never refused.
    virtual void onUnload() = 0;
};

class SystemWindowView {
  public:
    virtual ~SystemWindowView() = default;

    virtual void setCaption(const std::u16string& caption) = 0;
    // Top = screen height / 2 - window height / 2, left likewise.
    virtual void centreOnScreen() = 0;

    virtual void setLabel(panel::Label label, const std::u16string& text) = 0;
    virtual std::u16string label(panel::Label label) const = 0;  // the whole text as set
    virtual void setDriveText(const std::u16string& text) = 0;   // txtDrive
    virtual std::u16string driveText() const = 0;

    virtual void setMailField(MailField field, const std::u16string& text) = 0;
    virtual std::u16string mailField(MailField field) const = 0;
    // Selection start, then length; a length beyond the text selects to its end.
    virtual void selectMailField(MailField field, int start, int length) = 0;

    virtual void setStatusText(const std::u16string& text) = 0;  // StatusBar1, panel 1
    virtual std::u16string statusText() const = 0;

    virtual void show() = 0;   // modeless
    virtual void close() = 0;  // runs onUnload
    // The parent for the modal windows the main window opens (may be empty): the
    // toolkit's own handle of the main window.
    virtual NativeWindow dialogParent() = 0;
};

}  // namespace tansaku
