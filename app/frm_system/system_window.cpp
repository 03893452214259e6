// SPDX-License-Identifier: MIT
#include "app/frm_system/system_window.h"

#include <exception>

#include "app/frm_system/mail_component.h"
#include "app/frm_system/program_end.h"
#include "app/frm_system/send_password.h"
#include "app/help/help_system.h"
#include "app/panel/panel_format.h"
#include "app/panel/panel_load.h"
#include "app/panel/pc_info_report.h"
#include "app/start_up/program_folder.h"
#include "base/text/local_text.h"
#include "base/window/window_services.h"
#include "settings/mail_security.h"
#include "settings/settings_file.h"

namespace tansaku {
namespace {

// Throws the stored exception again to learn its type, so the pointer must not be null; load()
// calls it inside a catch block. Something thrown that is no std::exception gets the general text
// at the end.
std::u16string descriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return hikyaku::LocalText(e.what());
    } catch (...) {
    }
    return u"不明なエラーです。";
}

// Fills in just the parts left empty, so a caller may replace one and keep the real others.
// loadPanel gets no default: load() takes an empty one to mean that it reads the panel itself.
SystemWindow::Parts withDefaults(SystemWindow::Parts parts) {
    if (!parts.makeSystem) parts.makeSystem = [] { return std::make_unique<probes::clsSystem>(); };
    if (!parts.readDrives) parts.readDrives = [] { return ReadDrives(); };
    if (!parts.makeComponent) {
        parts.makeComponent = [](std::u16string& error) {
            return CreateSendEmailComponent(DefaultComponentSearch(ProgramFolder()), error);
        };
    }
    if (!parts.makeSecretStore) parts.makeSecretStore = [] { return DesktopSecretStore(); };
    if (!parts.endProgram) parts.endProgram = [] { EndProgram(0); };
    return parts;
}

// The most a mail box selects when it receives the focus.
constexpr int FocusSelectionLength = 65'000;

}  // namespace

SystemWindow::SystemWindow(const ViewFactory& makeView) : SystemWindow(makeView, Parts{}) {}

// makeView receives this window while its constructor is still running. A view may keep the
// reference for later events, but a call back from within makeView would meet a half-built object.
SystemWindow::SystemWindow(const ViewFactory& makeView, Parts parts)
    : parts_(withDefaults(std::move(parts))), view_(makeView(*this)) {}

SystemWindow::~SystemWindow() = default;

// The texts are filled in before the view is shown. Show() goes on to show the window even when
// load() gave up early with a message.
void SystemWindow::Show() {
    load();
    view_->show();
}

// Works in two stages. A failure in the first, the caption, position and mail fields, is reported
// and ends the load; the panel and the drives each have their own try block, so one can fail
// without costing the other.
void SystemWindow::load() {
    ui::WindowServices& services = ui::services();
    try {
        services.setBusyPointer(true);
        view_->setCaption(ApplicationTitle);
        view_->centreOnScreen();
        setMailFields(MailSettings);
    } catch (...) {
        const std::u16string description = descriptionOf(std::current_exception());
        // The busy pointer goes before the message box opens, as the box waits for the user.
        services.setBusyPointer(false);
        services.messageBox({u"Application Error \r\n" + description,
                             std::u16string(ApplicationTitle), ui::MessageIcon::Exclamation});
        return;
    }

    // From here a step that fails is skipped and the next one runs.
    try {
        // loadPanel hands over finished texts together with the system object they came from. That
        // object is kept in system_, so the about box can ask it later without making another.
        if (parts_.loadPanel && !system_) {
            LoadedPanel loaded = parts_.loadPanel();
            system_ = std::move(loaded.system);
            for (const auto& [label, text] : loaded.texts) view_->setLabel(label, text);
        } else {
            if (!system_) system_ = parts_.makeSystem();
            // Labels reach the view one at a time, so those set before a failure stay on screen.
            panel::LoadPanel(*system_, [this](panel::Label label, std::u16string text) {
                view_->setLabel(label, text);
            });
        }
    } catch (...) {
    }
    try {
        Drives();
    } catch (...) {
    }
    view_->setStatusText(StatusLoaded);
    services.setBusyPointer(false);
}

void SystemWindow::Drives() {
    // Cleared first, so that if reading the drives throws, the box is left empty and not with an
    // earlier list.
    view_->setDriveText(u"");
    view_->setDriveText(DriveListText(parts_.readDrives()));
}

void SystemWindow::setMailFields(const MailSettingsRecord& settings) {
    view_->setMailField(MailField::SmtpServer, settings.SmtpServer);
    view_->setMailField(MailField::SmtpPort, settings.SmtpPort);
    view_->setMailField(MailField::SmtpFrom, settings.From);
    view_->setMailField(MailField::SmtpTo, settings.To);
    view_->setMailField(MailField::SmtpSubject, settings.Subject);
}

// The returned function holds `this`, so the host must not outlive the window.
DialogsHost SystemWindow::dialogsHost() {
    return {HelpContents, [this]() -> std::uint64_t {
                // Asked when the about box opens, as the box has always read it.
                if (!system_) system_ = parts_.makeSystem();
                std::uint8_t percentUsed = 0;
                std::uint64_t totalPhys = 0, availPhys = 0, totalPageFile = 0, availPageFile = 0,
                              totalVirtual = 0, availVirtual = 0;
                // MemoryInfo fills all seven values in one call; the about box needs just the
                // total of physical memory.
                system_->MemoryInfo(percentUsed, totalPhys, availPhys, totalPageFile, availPageFile,
                                    totalVirtual, availVirtual);
                return totalPhys;
            }};
}

void SystemWindow::onButton(int index) {
    if (index == 0) {
        send();
    } else if (index == 1) {
        ShowSettingsDialog(view_->dialogParent(), *this, dialogsHost());
    }
}

// Runs in a fixed order: take over the fields, build the report, get the component, get the
// password, set the options, send. Each early return sets StatusNotSent.
void SystemWindow::send() {
    using panel::TrimMailField;
    ui::WindowServices& services = ui::services();
    services.setBusyPointer(true);
    // The trimmed fields go into the shared MailSettings before anything can fail, so they stay
    // there even when no mail is sent.
    MailSettings.SmtpServer = TrimMailField(view_->mailField(MailField::SmtpServer));
    MailSettings.SmtpPort = TrimMailField(view_->mailField(MailField::SmtpPort));
    MailSettings.From = TrimMailField(view_->mailField(MailField::SmtpFrom));
    MailSettings.To = TrimMailField(view_->mailField(MailField::SmtpTo));
    MailSettings.Subject = TrimMailField(view_->mailField(MailField::SmtpSubject));

    panel::PanelTexts texts;
    // The report is put together from the texts on display, without reading the machine again, so
    // the mail says what the window shows.
    for (std::size_t i = 0; i < panel::LabelCount; ++i) {
        const auto label = static_cast<panel::Label>(i);
        texts[label] = view_->label(label);
    }
    const std::u16string report = panel::PcInfoReport(texts, view_->driveText());

    // Made at the first send and kept for later ones. After a failure mail_ is still null, which
    // is what lets the next send try again.
    if (!mail_) {
        std::u16string error;
        mail_ = parts_.makeComponent(error);
        if (!mail_) {
            // The component is missing or does not load: the user is told why, and the
            // program goes on (it can still show, and a later send tries again).
            services.setBusyPointer(false);
            services.messageBox(
                {error, std::u16string(ApplicationTitle), ui::MessageIcon::Exclamation});
            view_->setStatusText(StatusNotSent);
            return;
        }
    }
    services.setBusyPointer(false);
    const MailSettingsRecord& m = MailSettings;

    // The secure-mail options go with every send, so a change in the settings dialog
    // holds from the next send on.
    SecretText password;
    // An empty user means no login: neither the store nor the prompt is touched, and the password
    // passed below is empty.
    if (!MailSecurity.UserName.empty()) {
        if (!secrets_) secrets_ = parts_.makeSecretStore();
        // The key takes the server just read from the window, so editing that field also changes
        // which stored password is looked up.
        if (!PasswordForSend(secrets_.get(), {m.SmtpServer, MailSecurity.UserName}, password)) {
            view_->setStatusText(StatusNotSent);  // the prompt was cancelled: nothing sent
            return;
        }
    }
    mail_->put_Security(MailSecurity.Security);
    // User and password are passed even when empty, because mail_ is kept between sends and would
    // otherwise hold the login of the one before.
    mail_->put_UserName(MailSecurity.UserName);
    mail_->put_Password(password.text());
    mail_->put_CAFile(MailSecurity.CAFile);
    mail_->put_Charset(MailSecurity.Charset);
    // The arguments go by position: the empty texts are SmtpFromName and SmtpFile, and the last
    // four are PopupMessageFlag, AutoRun, AutoExit and TimedOut.
    const std::int32_t outcome = mail_->SendEmail(m.SmtpServer, m.SmtpPort, m.From, u"", m.To,
                                                  m.Subject, report, u"", u"1", u"1", u"1", u"30");
    view_->setStatusText(outcome == 0 ? StatusSent : StatusNotSent);
}

// Index 1, like a number not listed, does nothing.
void SystemWindow::onMenuItem(int index) {
    switch (index) {
        case 0:
            view_->close();
            break;
        case 2:
            HelpContents();
            break;
        case 3:
            ShowAboutBox(view_->dialogParent(), dialogsHost());
            break;
        default:
            break;
    }
}

void SystemWindow::onMailFieldFocus(MailField field) {
    view_->selectMailField(field, 0, FocusSelectionLength);
}

void SystemWindow::onUnload() {
    if (unloaded_) return;
    // Set before the calls below, so that a second unload event, even one raised while they run,
    // returns at once and the program is asked to end just once.
    unloaded_ = true;
    HelpQuit();
    parts_.endProgram();
}

}  // namespace tansaku
