// SPDX-License-Identifier: MIT
#include "settings/settings_dialog.h"

#include <string>
#include <utility>

#include "base/text/cp932.h"
#include "base/window/window_services.h"
#include "settings/mail_security.h"
#include "settings/settings_file.h"

namespace tansaku {

namespace {

constexpr char16_t Section[] = u"Tansaku";

struct FieldRule {
    SettingsField field;
    std::u16string_view key;
    std::u16string_view blankMessage;
    std::u16string_view name;  // as its label says it, for the box of a value too long
    std::u16string MailSettingsRecord::*member;
};

// Checked, stored and written in this order.
constexpr std::array<FieldRule, 5> Rules = {{
    {SettingsField::SmtpServer, u"SmtpServer", u"SMTPサーバを指定してください。", u"サーバ",
     &MailSettingsRecord::SmtpServer},
    {SettingsField::SmtpPort, u"SmtpPort", u"サーバのポートを指定してください。", u"ポート",
     &MailSettingsRecord::SmtpPort},
    {SettingsField::From, u"From", u"送信者アドレスを指定してください。", u"送信者アドレス",
     &MailSettingsRecord::From},
    {SettingsField::To, u"To", u"宛先アドレスを指定してください。", u"宛先アドレス",
     &MailSettingsRecord::To},
    {SettingsField::Subject, u"Subject", u"件名を指定してください。", u"件名",
     &MailSettingsRecord::Subject},
}};

constexpr char16_t PortMessage[] = u"ポートには 1～65535 の番号を指定してください。";

std::u16string decimal(std::size_t number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// The file gives back at most ProfileValueLimit bytes of a value: a longer one would be
// saved whole and come back cut at the next start.
std::u16string tooLongMessage(std::u16string_view name) {
    return u"「" + std::u16string(name) + u"」が長すぎます。\r\n保存できるのは " +
           decimal(ProfileValueLimit) + u" バイト（全角で " + decimal(ProfileValueLimit / 2) +
           u" 文字）までです。";
}

// Why a trimmed value cannot be saved, or nothing.
std::u16string problemOf(const FieldRule& rule, const std::u16string& value) {
    if (value.empty()) return std::u16string(rule.blankMessage);
    if (rule.field == SettingsField::SmtpPort && !IsSettingsPort(value)) return PortMessage;
    if (hikyaku::cp932::encode(value).size() > ProfileValueLimit) return tooLongMessage(rule.name);
    return {};
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\u3000'; }

std::u16string title() { return std::u16string(ApplicationTitle); }

}  // namespace

bool IsSettingsPort(std::u16string_view text) {
    if (text.empty() || text.size() > 5) return false;
    unsigned number = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        number = number * 10 + static_cast<unsigned>(c - u'0');
    }
    return number >= 1 && number <= 65535;
}

std::u16string TrimSettingsText(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

SettingsDialog::SettingsDialog(SettingsDialogView& view, MailFieldsTarget& mainWindow,
                               std::filesystem::path defaultIniPath, std::function<void()> help,
                               SecretStore* secrets)
    : view_(view),
      mainWindow_(mainWindow),
      defaultIniPath_(std::move(defaultIniPath)),
      help_(std::move(help)),
      secrets_(secrets) {}

void SettingsDialog::onLoad() {
    view_.setCaption(u"設定 - " + std::u16string(ApplicationTitle));
    // Start-up has named the file already (beside the program, the per-user folder or
    // --settings); the dialog edits that same file and only fills in a missing name.
    if (IniFilePath.empty()) IniFilePath = defaultIniPath_;
    // From the file, not from MailSettings: edits made in the main window and not saved
    // are not shown here.
    for (const FieldRule& rule : Rules) {
        view_.setFieldText(rule.field, ReadIniValue(Section, std::u16string(rule.key)));
    }

    const MailSecurityRecord security = ReadMailSecurity();
    view_.setSecurityMode(security.Security);
    view_.setUserName(security.UserName);
    view_.setMailCharset(security.Charset);
    storeAvailable_ = secrets_ && secrets_->available();
    passwordUnread_ = false;
    view_.setSecretStoreAvailable(storeAvailable_);
    if (storeAvailable_ && !security.UserName.empty()) {
        const SecretKey key{TrimSettingsText(view_.fieldText(SettingsField::SmtpServer)),
                            security.UserName};
        bool failed = false;
        if (auto saved = secrets_->lookup(key, &failed)) view_.setPassword(*saved);
        // A keyring left locked (its unlock prompt dismissed) shows an empty box; saving
        // that box must not be taken as "forget the password".
        passwordUnread_ = failed;
    }
}

void SettingsDialog::onButton(int index) {
    switch (index) {
        case 0:
            save();
            break;
        case 1:
            view_.close();
            break;
        case 2:
            view_.showAboutBox();
            break;
        default:
            break;
    }
}

void SettingsDialog::onHelp() {
    if (help_) help_();
}

void SettingsDialog::onQueryUnload() {}

void SettingsDialog::save() {
    MailSettingsRecord values;
    // Every value is checked before anything is written.
    for (const FieldRule& rule : Rules) {
        values.*rule.member = TrimSettingsText(view_.fieldText(rule.field));
        if (const std::u16string problem = problemOf(rule, values.*rule.member); !problem.empty()) {
            ui::services().messageBox({problem, title(), ui::MessageIcon::Exclamation});
            view_.focusField(rule.field);
            return;
        }
    }
    // The user name is a value of the file too, and comes back with the same limit.
    if (hikyaku::cp932::encode(TrimSettingsText(view_.userName())).size() > ProfileValueLimit) {
        ui::services().messageBox(
            {tooLongMessage(u"ユーザー名"), title(), ui::MessageIcon::Exclamation});
        view_.focusUserName();
        return;
    }

    for (const FieldRule& rule : Rules) MailSettings.*rule.member = values.*rule.member;
    // A failed write shows its own box and the others still go ahead.
    for (const FieldRule& rule : Rules) {
        WriteIniValue(Section, std::u16string(rule.key), values.*rule.member);
    }
    saveSecurity(values);
    ui::services().messageBox({u"設定が変更されました！", title(), ui::MessageIcon::Information});
    mainWindow_.setMailFields(values);
    saved_ = true;
    view_.close();
}

void SettingsDialog::saveSecurity(const MailSettingsRecord& values) {
    const std::u16string mode = view_.securityMode();
    const std::u16string user = TrimSettingsText(view_.userName());
    MailSecurity.Security = ParseSecurityMode(mode) ? SecurityModeText(*ParseSecurityMode(mode))
                                                    : TrimSettingsText(mode);
    MailSecurity.UserName = user;
    // Only a change is written: a file whose user never touches this group keeps its
    // five keys alone, and a write-protected one shows the five boxes it always did.
    const MailSecurityRecord inFile = ReadMailSecurity();
    if (MailSecurity.Security != inFile.Security) {
        WriteIniValue(Section, SmtpSecurityKey, MailSecurity.Security);
    }
    if (user != inFile.UserName) WriteIniValue(Section, SmtpUserKey, user);
    MailSecurity.Charset = MailCharsetText(view_.mailCharset());
    if (MailSecurity.Charset != inFile.Charset)
        WriteIniValue(Section, MailCharsetKey, MailSecurity.Charset);

    // The password goes to the store under the saved server and user; an empty box
    // forgets what the store held for them.
    if (!storeAvailable_ || user.empty()) return;
    const SecretKey key{values.SmtpServer, user};
    const SecretText password = view_.password();
    if (password.empty() && passwordUnread_) return;
    const bool kept = password.empty() ? secrets_->remove(key) : secrets_->store(key, password);
    if (!kept) {
        ui::services().messageBox(
            {std::u16string(SecretNotStoredMessage), title(), ui::MessageIcon::Exclamation});
    }
}

}  // namespace tansaku
