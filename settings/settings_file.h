#pragma once
// Tansaku's settings file: the program-wide mail settings, where the file lives, and
// the two routines that read and write single values of it (INI format, code page 932).
//
//   MailSettings          the five mail settings held in memory
//   IniFilePath           the full path of the settings file in force
//   ReadIniValue          one value, or an empty text
//   WriteIniValue         one value written; a failure shows one message box
//   SettingsFileLocation  which file a program in a given folder uses
//   ApplicationTitle      "Tansaku", the base of every caption

#include <string>

namespace tansaku {

inline constexpr char16_t ApplicationTitle[] = u"Tansaku";

struct MailSettingsRecord {
    std::u16string SmtpServer;
    std::u16string SmtpPort;
    std::u16string From;
    std::u16string To;
    std::u16string Subject;
};

extern MailSettingsRecord MailSettings;
extern std::u16string IniFilePath;

// The value of `key` in `section` of the file named by IniFilePath (section and key
// found without regard to case; surrounding blanks and one pair of enclosing double
// quotes removed; at most 254 bytes in code page 932, cut on a character boundary).
// A missing file, section or key reads as an empty text.
std::u16string ReadIniValue(const std::u16string& section, const std::u16string& key);

// Writes `value` for `key` in `section` of the file named by IniFilePath, creating the
// file, the section or the key as needed and leaving every other line as it was. A
// failed write shows one message box (IniFilePath + "
// ファイルの書き込み時にエラーが発生しました。", exclamation, caption "返信 - Tansaku") through the
// window services.
void WriteIniValue(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value);

// The settings file a program in `programFolder` uses: "Tansaku.ini" beside the program
// when it exists there or the folder is writable, else
// $XDG_CONFIG_HOME/tansaku/Tansaku.ini (default ~/.config/tansaku/Tansaku.ini).
std::u16string SettingsFileLocation(const std::u16string& programFolder);

}  // namespace tansaku
