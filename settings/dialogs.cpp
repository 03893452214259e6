// SPDX-License-Identifier: MIT
// ShowSettingsDialog and ShowAboutBox: the two windows with the parts of this machine
// (the settings file beside the program, the desktop's browser, the system-information
// tool) and what the program hands them (the help call, the memory figure).

#include "settings/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <filesystem>

#include "base/window/native_window_qt.h"
#include "settings/about_box.h"
#include "settings/about_box_qt.h"
#include "settings/secret_store.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_qt.h"
#include "settings/sys_info_launcher.h"

namespace tansaku {

void ShowSettingsDialog(NativeWindow parent, MailFieldsTarget& mainWindow,
                        const DialogsHost& host) {
    // Start-up has named the file; this place is for a dialog opened without it. The
    // folder stays in the platform's bytes (a name that is not UTF-8 keeps its file).
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || folder.empty()) {
        folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    }
    SettingsDialogQt view(WidgetOf(parent), [&host](QWidget* dialog) {
        ShowAboutBox(NativeWindowOf(dialog), host);
    });
    const std::unique_ptr<SecretStore> secrets = DesktopSecretStore();
    SettingsDialog dialog(view, mainWindow, SettingsFileLocation(folder), host.showHelp,
                          secrets.get());
    view.setEvents(dialog);
    view.showModal();
}

void ShowAboutBox(NativeWindow parent, const DialogsHost& host) {
    AboutBoxQt view(WidgetOf(parent));
    AboutBox box(
        view, ProgramAboutInfo(host.totalPhysicalBytes ? host.totalPhysicalBytes() : 0),
        [](const std::u16string& url) {
            // A browser that cannot be found or started is not reported.
            QDesktopServices::openUrl(QUrl(QString::fromStdU16String(url)));
        },
        [] { StartSysInfo(); });
    view.setEvents(box);
    view.showModal();
}

}  // namespace tansaku
