// SPDX-License-Identifier: MIT
#pragma once
// frmSetting, the mail settings dialog, as logic apart from its widgets. The logic
// loads the five fields from the settings file, checks and saves them, and tells the
// main window; the Qt view is settings_dialog_qt.h, tests use a view of their own.
//
//   SettingsField        the five text boxes, in the order they are checked and saved
//   TrimSettingsText     what a saved value keeps (surrounding spaces removed)
//   SettingsDialogView   what the logic asks of a view
//   SettingsDialogEvents what a view reports to the logic
//   SettingsDialog       load, the three buttons, help, the close box
//
// Below the five fields the dialog has a group for secure mail: how the connection is
// protected (SmtpSecurity), who logs in (SmtpUser) and the password, which goes to the
// desktop's secret store and never into the settings file. Without a store the group
// says so, the password box stays empty and disabled, and each send asks for it. Below
// it, the form of the mail (MailCharset): the classic Japanese one or UTF-8.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "settings/dialogs.h"
#include "settings/secret_store.h"

namespace tansaku {

enum class SettingsField { SmtpServer = 0, SmtpPort, From, To, Subject };

// Shown in the group when no secret store answers.
inline constexpr char16_t NoSecretStoreNote[] =
    u"パスワードを保存できるキーリングがありません。送信のたびにパスワードを尋ねます。";
// A box when the store refuses the password at a save (the rest of the save goes on).
inline constexpr char16_t SecretNotStoredMessage[] =
    u"パスワードをキーリングに保存できませんでした。送信のときにパスワードを尋ねます。";

inline constexpr std::array<SettingsField, 5> SettingsFields = {
    SettingsField::SmtpServer, SettingsField::SmtpPort, SettingsField::From, SettingsField::To,
    SettingsField::Subject};

// Whether a (trimmed) port text is a port the dialog saves: decimal digits for a number
// from 1 to 65535.
bool IsSettingsPort(std::u16string_view text);

// Removes leading and trailing spaces: U+0020 and the ideographic space U+3000, which a
// Japanese input method types in full-width mode. A field is blank when nothing is left.
std::u16string TrimSettingsText(std::u16string_view text);

class SettingsDialogView {
  public:
    virtual ~SettingsDialogView() = default;
    virtual void setCaption(const std::u16string& caption) = 0;
    virtual void setFieldText(SettingsField field, const std::u16string& text) = 0;
    virtual std::u16string fieldText(SettingsField field) const = 0;
    virtual void focusField(SettingsField field) = 0;
    // The secure-mail group. The mode is the key's text ("none", "starttls", "tls", or an
    // unknown text from the file, which the view keeps as an entry of its own).
    virtual void setSecurityMode(const std::u16string& mode) = 0;
    virtual std::u16string securityMode() const = 0;
    virtual void setUserName(const std::u16string& user) = 0;
    virtual std::u16string userName() const = 0;
    virtual void focusUserName() = 0;
    virtual void setPassword(const SecretText& password) = 0;
    virtual SecretText password() const = 0;
    // The form of the mail: "iso-2022-jp", "utf-8", or an unknown text from the file,
    // which the view keeps as an entry of its own.
    virtual void setMailCharset(const std::u16string& charset) = 0;
    virtual std::u16string mailCharset() const = 0;
    // false: no secret store answers; the view says so and disables the password box.
    virtual void setSecretStoreAvailable(bool available) = 0;
    // The about box, modal above the dialog; returns when it has closed.
    virtual void showAboutBox() = 0;
    virtual void close() = 0;  // unload the dialog
};

// What a view reports. Handlers run on the user-interface thread.
class SettingsDialogEvents {
  public:
    virtual ~SettingsDialogEvents() = default;
    virtual void onLoad() = 0;  // once, before the dialog is first shown
    // cmdButton: 0 "保存(&S)", 1 "ｷｬﾝｾﾙ(&C)", 2 "ﾊﾞｰｼﾞｮﾝ情報(&A)"; other indexes do nothing.
    virtual void onButton(int index) = 0;
    virtual void onHelp() = 0;  // cmdHelp
    // The user closes the dialog with the close box or Alt+F4 (not close()); the close
    // is never refused.
    virtual void onQueryUnload() = 0;
};

class SettingsDialog final : public SettingsDialogEvents {
  public:
    // defaultIniPath: the settings file to use when start-up has named none (IniFilePath
    // empty). help: opens the help window at its contents and returns at once.
    // secrets: the desktop's secret store (null: none).
    SettingsDialog(SettingsDialogView& view, MailFieldsTarget& mainWindow,
                   std::filesystem::path defaultIniPath, std::function<void()> help,
                   SecretStore* secrets = nullptr);

    void onLoad() override;
    void onButton(int index) override;
    void onHelp() override;
    void onQueryUnload() override;  // like Cancel: nothing is saved

    bool saved() const { return saved_; }

  private:
    void save();
    void saveSecurity(const MailSettingsRecord& values);

    SettingsDialogView& view_;
    MailFieldsTarget& mainWindow_;
    std::filesystem::path defaultIniPath_;
    std::function<void()> help_;
    SecretStore* secrets_;
    bool storeAvailable_ = false;
    bool passwordUnread_ = false;  // the store did not answer for the loaded user
    bool saved_ = false;
};

}  // namespace tansaku
