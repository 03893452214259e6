// SPDX-License-Identifier: MIT
#include "app/terminal/terminal_face.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/frm_system/mail_component.h"
#include "app/frm_system/send_password.h"
#include "app/panel/panel_load.h"
#include "app/panel/pc_info_report.h"
#include "app/start_up/program_folder.h"
#include "app/terminal/command_line.h"
#include "app/terminal/credential_password.h"
#include "base/text/file_names.h"
#include "base/text/local_text.h"
#include "mail/job/send_outcome.h"
#include "settings/mail_security.h"
#include "settings/secret_store.h"
#include "settings/settings_file.h"

namespace tansaku {

// A failure to read the drives leaves their list empty and the texts still go out; an exception
// from LoadPanelTexts reaches the caller.
MachineTexts ReadMachine(probes::clsSystem& system,
                         const std::function<std::vector<DriveInfo>()>& readDrives) {
    MachineTexts machine;
    machine.texts = panel::LoadPanelTexts(system);
    try {
        machine.drives = readDrives();
    } catch (...) {
    }
    return machine;
}

namespace {

// The mailed report takes the drives as text made by DriveListText, while RunJson hands over the
// list itself.
std::u16string reportOf(const MachineTexts& machine) {
    return panel::PcInfoReport(machine.texts, DriveListText(machine.drives));
}

MachineTexts readThisMachine() {
    probes::clsSystem system;
    return ReadMachine(system, [] { return ReadDrives(); });
}

// The login password of a terminal send: TANSAKU_SMTP_PASSWORD when it is set (for
// scripts; it is taken out of the environment at once), else the service manager's
// credential (a scheduled send), else the desktop's secret store, else asked on the
// terminal without echo. False when none of these gives one.
bool terminalPassword(const SecretKey& key, SecretText& password) {
    if (std::optional<std::u16string> given = TakeEnvironmentText(PasswordVariable)) {
        password = SecretText(*given);
        WipeText(*given);
        return true;
    }
    switch (CredentialPassword(std::getenv(CredentialsVariable), password)) {
        case CredentialAnswer::Read:
            return true;
        case CredentialAnswer::Unreadable:
            WriteText(stderr, u"tansaku: $" + hikyaku::AsciiText(CredentialsVariable) + u"/" +
                                  hikyaku::AsciiText(PasswordCredential) +
                                  u" を読めません。ほかの方法でパスワードを求めます。\n");
            break;
        case CredentialAnswer::Absent:
            break;
    }
    const std::unique_ptr<SecretStore> store = DesktopSecretStore();
    return PasswordForSend(store.get(), key, password);
}

}  // namespace

int RunReport() {
    WriteText(stdout, reportOf(readThisMachine()));
    return 0;
}

int RunJson() {
    const MachineTexts machine = readThisMachine();
    WriteText(stdout, panel::PcInfoJson(machine.texts, machine.drives));
    return 0;
}

std::u16string MissingSettingsText(const MailSettingsRecord& settings,
                                   const std::u16string& settingsFile, bool fileExists) {
    // The keys are listed in the order the message names them. Pointers avoid copying the
    // settings.
    const std::pair<const char16_t*, const std::u16string*> needed[] = {
        {u"SmtpServer", &settings.SmtpServer},
        {u"SmtpPort", &settings.SmtpPort},
        {u"From", &settings.From},
        {u"To", &settings.To},
    };
    std::u16string empty;
    for (const auto& [key, value] : needed) {
        if (!value->empty()) continue;
        // The separator goes in front of each key but the first: with SmtpServer and To empty the
        // list reads "SmtpServer、To".
        if (!empty.empty()) empty += u"、";
        empty += key;
    }
    if (empty.empty()) return {};
    return u"設定ファイル " + settingsFile + (fileExists ? u" " : u"（ありません）") +
           u"の [Tansaku] で " + empty +
           u" が空のため、送信しませんでした。設定ダイアログで保存するか、--settings "
           u"で別の設定ファイルを指定してください。";
}

std::u16string SendOutcomeLine(std::int32_t outcome) {
    if (outcome == hikyaku::OutcomeSent) return u"tansaku: メールを送信しました。\n";
    const std::string number = std::to_string(outcome);
    return u"tansaku: メールを送信できませんでした (送信結果 " +
           std::u16string(number.begin(), number.end()) + u")。\n";
}

int RunSend() {
    std::u16string error;
    auto mail = CreateSendEmailComponent(DefaultComponentSearch(ProgramFolder()), error);
    if (!mail) {
        WriteText(stderr, u"tansaku: " + error + u"\n");
        return ExitUnavailable;
    }
    const MailSettingsRecord& m = MailSettings;
    std::error_code unknown;
    const std::u16string missing =
        MissingSettingsText(m, IniFilePathText(), std::filesystem::exists(IniFilePath, unknown));
    if (!missing.empty()) {
        WriteText(stderr, u"tansaku: " + missing + u"\n");
        return hikyaku::OutcomeBadRequest;
    }
    const std::u16string report = reportOf(readThisMachine());
    SecretText password;
    if (!MailSecurity.UserName.empty() &&
        !terminalPassword({m.SmtpServer, MailSecurity.UserName}, password)) {
        WriteText(stderr, u"tansaku: " + PasswordPromptText({m.SmtpServer, MailSecurity.UserName}) +
                              u" (" + hikyaku::AsciiText(PasswordVariable) +
                              u" または端末で)\n");
        return 1;  // not sent
    }
    mail->put_Security(MailSecurity.Security);
    mail->put_UserName(MailSecurity.UserName);
    mail->put_Password(password.text());
    mail->put_CAFile(MailSecurity.CAFile);
    mail->put_Charset(MailSecurity.Charset);
    // No pop-ups: the send window's terminal form reports on standard error, also when
    // that is a pipe or a file.
    mail->put_StatusLines(u"1");
    const std::int32_t outcome = mail->SendEmail(m.SmtpServer, m.SmtpPort, m.From, u"", m.To,
                                                 m.Subject, report, u"", u"0", u"1", u"1", u"30");
    if (!mail->writesStatusLines()) WriteText(stderr, SendOutcomeLine(outcome));
    return outcome;
}

}  // namespace tansaku
