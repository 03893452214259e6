// SPDX-License-Identifier: MIT
// Shows one of the main window's dialogs for a screenshot, opened as the main window opens
// them (the shared logic with the Win32 views): views_screenshot.exe settings|about
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/dialogs.h"
#include "settings/settings_file.h"

namespace {

struct MainWindowFields final : tansaku::MailFieldsTarget {
    void setMailFields(const tansaku::MailSettingsRecord&) override {}
};

// A settings file of its own, in the temporary folder.
void UseSettingsFile() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    const std::filesystem::path file = std::filesystem::path(folder) / L"tansaku-screenshot.ini";
    std::ofstream(file, std::ios::binary)
        << "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nSmtpPort=587\r\n"
           "From=pc-report@example.jp\r\nTo=kanri@example.jp\r\nSubject=PC\x8f\xee\x95\xf1\r\n"
           "SmtpSecurity=starttls\r\nSmtpUser=pc-report\r\n";
    tansaku::IniFilePath = file;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "";
    // The two dialogs as the main window opens them: the shared logic and the Win32 views.
    if (which == "settings") {
        UseSettingsFile();
        MainWindowFields fields;
        tansaku::ShowSettingsDialog({}, fields, {});
        return 0;
    }
    if (which == "about") {
        tansaku::ShowAboutBox({}, {{}, [] { return std::uint64_t{17051549696}; }});
        return 0;
    }
    return 2;
}
