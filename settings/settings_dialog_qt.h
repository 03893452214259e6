// SPDX-License-Identifier: MIT
#pragma once
// frmSetting as a Qt dialog. Its controls are named (objectName) as the logic knows them:
// lblWindow; frameSmtp holding lblSmtpServer, txtSmtpServer, lblSmtpPort, txtSmtpPort;
// frameEmail holding lblTo, txtTo, lblFrom, txtFrom, lblSubject, txtSubject; the button
// array cmdButton (one name, told apart by the "Index" property: 0 "保存(&S)",
// 1 "ｷｬﾝｾﾙ(&C)", 2 "ﾊﾞｰｼﾞｮﾝ情報(&A)") and the picture button cmdHelp. Below them the
// secure-mail group frameSecurity holds lblSecurity, cboSecurity, lblUser, txtUser,
// lblPassword, txtPassword (never echoed) and lblSecretStore (shown when there is no
// secret store); the classic part keeps its size and places, the dialog grows down.
//
// The dialog is modal to the window it is opened from: that window takes no input while
// it is up, other windows of the program (the help window) do.
//
// The layout is in twips (client area 5760 × 2595, then the group); it is drawn at the screen's
// logical resolution and grown with the font, so a larger system font keeps every text inside its
// control. No button is the default or the cancel button: Enter and Esc press none of them (Space
// presses the button that has the focus). A text box that receives the focus, by Tab or a click,
// selects its whole text (at most 65,000 characters).
//
// Events reach SettingsDialogEvents as follows:
//   onLoad          once per display, from showModal, before the dialog is shown
//   onButton        a cmdButton clicked (mouse, Space, access key)
//   onHelp          cmdHelp clicked
//   onQueryUnload   the close box or Alt+F4; not for close()

#include <QDialog>
#include <array>
#include <functional>

#include "settings/settings_dialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tansaku {

class frmSetting final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int ClientWidthTwips = 5760;
    static constexpr int ClientHeightTwips = 2595;  // the five fields and the buttons
    // The secure-mail group below them, and the whole client area with it.
    static constexpr int SecurityTopTwips = 2580;
    static constexpr int SecurityHeightTwips = 1560;
    // The form of the mail, below the secure-mail group.
    static constexpr int FormatTopTwips = SecurityTopTwips + SecurityHeightTwips + 60;
    static constexpr int FormatHeightTwips = 570;
    static constexpr int DialogHeightTwips = FormatTopTwips + FormatHeightTwips + 90;

    explicit frmSetting(QWidget* parent = nullptr);
    ~frmSetting() override;

    void setEvents(SettingsDialogEvents* events) { events_ = events; }

    QLabel* lblWindow;
    QGroupBox* frameSmtp;
    QLabel* lblSmtpServer;
    QLineEdit* txtSmtpServer;
    QLabel* lblSmtpPort;
    QLineEdit* txtSmtpPort;
    QGroupBox* frameEmail;
    QLabel* lblTo;
    QLineEdit* txtTo;
    QLabel* lblFrom;
    QLineEdit* txtFrom;
    QLabel* lblSubject;
    QLineEdit* txtSubject;
    std::array<QPushButton*, 3> cmdButton;
    QToolButton* cmdHelp;
    QGroupBox* frameSecurity;
    QLabel* lblSecurity;
    QComboBox* cboSecurity;
    QLabel* lblUser;
    QLineEdit* txtUser;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QLabel* lblSecretStore;
    QGroupBox* frameFormat;
    QLabel* lblCharset;
    QComboBox* cboCharset;

    QLineEdit* field(SettingsField which) const;

    // Pixels for a length in twips at this dialog's scale.
    int px(int twips) const;

    // onLoad, then the dialog modally (through the window services) until it closes.
    void runModal();
    // Unloads the dialog without asking onQueryUnload. Safe when already closed.
    void unload();
    bool isOpen() const { return open_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QRect twipsRect(int left, int top, int width, int height, bool text = false) const;

    SettingsDialogEvents* events_ = nullptr;
    double pixelsPerTwip_ = 1.0 / 15;
    bool open_ = false;
};

// SettingsDialogView over frmSetting.
class SettingsDialogQt final : public SettingsDialogView {
  public:
    // showAbout: opens the about box modally above the given dialog (ShowAboutBox).
    SettingsDialogQt(QWidget* parent, std::function<void(QWidget*)> showAbout);
    ~SettingsDialogQt() override;

    void setCaption(const std::u16string& caption) override;
    void setFieldText(SettingsField field, const std::u16string& text) override;
    std::u16string fieldText(SettingsField field) const override;
    void focusField(SettingsField field) override;
    void setSecurityMode(const std::u16string& mode) override;
    std::u16string securityMode() const override;
    void setMailCharset(const std::u16string& charset) override;
    std::u16string mailCharset() const override;
    void setUserName(const std::u16string& user) override;
    std::u16string userName() const override;
    void focusUserName() override;
    void setPassword(const SecretText& password) override;
    SecretText password() const override;
    void setSecretStoreAvailable(bool available) override;
    void showAboutBox() override;
    void close() override;

    // Who hears the dialog's events; set before showModal.
    void setEvents(SettingsDialogEvents& events) { form_->setEvents(&events); }
    void showModal() { form_->runModal(); }
    frmSetting& form() { return *form_; }

  private:
    std::unique_ptr<frmSetting> form_;
    std::function<void(QWidget*)> showAbout_;
};

}  // namespace tansaku
