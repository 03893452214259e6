// SPDX-License-Identifier: MIT
// ShowSettingsDialog and ShowAboutBox on Windows: the Win32 dialogs with the shared logic,
// the parts of this machine (the settings file beside the program or in %APPDATA%, the
// Credential Manager, the shell for the web page, the system-information tool the registry
// names) and what the program hands them (the help call, the memory figure).

#include "settings/dialogs.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/window/native_window_win32.h"
#include "settings/about_box.h"
#include "settings/about_box_win32.h"
#include "settings/secret_store.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_win32.h"
#include "settings/sys_info_launcher.h"

namespace tansaku {

namespace {

// The folder of the running program, for a dialog opened before start-up named the file.
std::filesystem::path ProgramFileFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
        name.resize(name.size() * 2);
    }
}

// The web page in the default browser; a failure is not reported.
void OpenPage(const std::u16string& url) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetDesktopWindow();
    info.lpVerb = L"open";
    info.lpFile = reinterpret_cast<const wchar_t*>(url.c_str());
    info.lpParameters = L"";
    info.lpDirectory = L"";
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
}

}  // namespace

void ShowSettingsDialog(NativeWindow parent, MailFieldsTarget& mainWindow,
                        const DialogsHost& host) {
    SettingsDialogWin32 view(HwndOf(parent),
                             [&host](HWND dialog) { ShowAboutBox(NativeWindowOf(dialog), host); });
    const std::unique_ptr<SecretStore> secrets = DesktopSecretStore();
    SettingsDialog dialog(view, mainWindow, SettingsFileLocation(ProgramFileFolder()),
                          host.showHelp, secrets.get());
    view.setEvents(dialog);
    view.showModal();
}

void ShowAboutBox(NativeWindow parent, const DialogsHost& host) {
    AboutBoxWin32 view(HwndOf(parent));
    AboutBox box(view, ProgramAboutInfo(host.totalPhysicalBytes ? host.totalPhysicalBytes() : 0),
                 OpenPage, [] { StartSysInfo(); });
    view.setEvents(box);
    view.showModal();
}

}  // namespace tansaku
