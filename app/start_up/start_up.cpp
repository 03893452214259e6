// SPDX-License-Identifier: MIT
#include "app/start_up/start_up.h"

#include <cstdio>
#include <system_error>

#include "app/help/help_system.h"
#ifdef _WIN32
#include "app/help/help_system_win32.h"
#endif
#include "app/start_up/program_folder.h"
#include "app/terminal/terminal_face.h"
#include "base/text/local_text.h"
#include "base/window/window_services.h"
#include "settings/mail_security.h"
#include "settings/settings_file.h"

namespace tansaku {

namespace fs = std::filesystem;

// The folder change comes first and is the one step that can fail here, so on false the settings
// path, the mail settings and the help path are as they were.
bool PrepareProgramState(const fs::path& programFolder, const std::optional<fs::path>& settingsFile,
                         std::u16string& error) {
    std::error_code changed;
    fs::current_path(programFolder, changed);
    if (changed) {
        error = hikyaku::PathText(programFolder) + u": " + hikyaku::LocalText(changed.message());
        return false;
    }
    // Set before the reads below, which name a section and a key but no file.
    IniFilePath = settingsFile ? *settingsFile : SettingsFileLocation(programFolder);
    const std::u16string section = u"Tansaku";
    MailSettings.SmtpServer = ReadIniValue(section, u"SmtpServer");
    MailSettings.SmtpPort = ReadIniValue(section, u"SmtpPort");
    MailSettings.From = ReadIniValue(section, u"From");
    MailSettings.To = ReadIniValue(section, u"To");
    MailSettings.Subject = ReadIniValue(section, u"Subject");
    MailSecurity = ReadMailSecurity();
    HelpFilePath() = hikyaku::PathText(HelpFileLocation(programFolder));
    return true;
}

fs::path HelpFileLocation(const fs::path& programFolder) {
#ifdef _WIN32
    // The help file beside the program, where the installer puts it.
    return programFolder / HelpFileName;
#else
    // With the program in /usr/bin and no /usr/bin/help/index.html, the result is
    // /usr/share/tansaku/help/index.html. That second path is returned without a check that it
    // exists.
    const fs::path beside = programFolder / "help" / "index.html";
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside;
    return (programFolder.parent_path() / "share" / "tansaku" / "help" / "index.html")
        .lexically_normal();
#endif
}

void ShowStartUpError(const std::u16string& description) {
    ui::WindowServices& services = ui::services();
    // The busy pointer is switched off first, so it does not stay on while the box waits for an
    // answer.
    services.setBusyPointer(false);
    services.messageBox({u"アプリケーションエラー！\r\n" + description,
                         u"返信 - " + std::u16string(ApplicationTitle),
                         ui::MessageIcon::Exclamation});
}

// Needs the window services in place, since a failure is shown through them. RememberStartName
// belongs before this call, because ProgramFolder may fall back on the remembered name.
bool PrepareProgram(const std::optional<fs::path>& settingsFile, bool terminal) {
    std::u16string error;
    if (PrepareProgramState(ProgramFolder(), settingsFile, error)) {
        // A settings file problem is only reported, and only for a terminal face; the start goes
        // on and the result is still true.
        if (const std::u16string problem = SettingsFileProblem(); terminal && !problem.empty())
            WriteText(stderr, u"tansaku: " + problem + u"\n");
        return true;
    }
    ShowStartUpError(error);
    return false;
}

}  // namespace tansaku
