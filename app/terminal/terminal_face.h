// SPDX-License-Identifier: MIT
#pragma once
// Tansaku without a window: the report, the JSON form and the send from a terminal.
// Each reads the machine as the main window's load does and writes to standard output
// (the report and JSON) or standard error (the send's status lines and errors).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/panel_labels.h"
#include "probes/cls_system.h"
#include "probes/drives/drive_list.h"
#include "settings/settings_file.h"

namespace tansaku {

struct MachineTexts {
    panel::PanelTexts texts;
    std::vector<DriveInfo> drives;
};

MachineTexts ReadMachine(probes::clsSystem& system,
                         const std::function<std::vector<DriveInfo>()>& readDrives);

// Exit statuses: 0 for the report and JSON; the send outcome (or ExitUnavailable).
int RunReport();
int RunJson();
// A send that logs in takes its password from TANSAKU_SMTP_PASSWORD, else
// $CREDENTIALS_DIRECTORY/smtp-password (a systemd credential), else the desktop's secret
// store, else the terminal (asked without echo); with none of them it sends
// nothing and returns 1. The password is never an argument.
int RunSend();
inline constexpr char PasswordVariable[] = "TANSAKU_SMTP_PASSWORD";

// Why a terminal send cannot go: the settings file and the keys of it that are empty
// among those a mail needs (SmtpServer, SmtpPort, From, To; a subject may be empty).
// Empty when nothing is missing. RunSend then sends nothing and returns 12.
std::u16string MissingSettingsText(const MailSettingsRecord& settings,
                                   const std::u16string& settingsFile, bool fileExists);

// The line a send ends with when the component writes no status lines of its own.
std::u16string SendOutcomeLine(std::int32_t outcome);

// Writes text as it stands (line ends included) to standard output or standard error:
// UTF-8 bytes, as a pipe, a file or a Linux terminal takes them; on Windows a console
// gets the text itself (WriteConsoleW), which it shows whatever its code page.
void WriteText(std::FILE* stream, const std::u16string& text);

// The text of an environment variable, taken out of this process's environment at once
// (so that nothing it starts inherits it); nothing when it is not set. Linux keeps the
// environment as bytes (read as UTF-8), Windows as UTF-16 (its narrow form would be the
// ANSI code page's).
std::optional<std::u16string> TakeEnvironmentText(const char* name);

}  // namespace tansaku
