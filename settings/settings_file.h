// SPDX-License-Identifier: MIT
#pragma once
// Tansaku's settings file: the program-wide mail settings, where the file lives, and
// the two routines that read and write single values of it (INI format).
//
//   MailSettings          the five mail settings held in memory
//   IniFilePath           the path of the settings file in force (the platform's bytes)
//   IniFilePathText       that path as text, for boxes and messages
//   ReadIniValue          one value, or an empty text
//   WriteIniValue         one value written; a failure shows one message box
//   SettingsFileProblem   why an existing file could not be read, for the terminal
//   SettingsFileLocation  which file a program in a given folder uses
//   ProfileValueLimit     the longest value, in bytes of code page 932, a read returns
//   ApplicationTitle      "Tansaku", the base of every caption
//
// A file is read and written back in its own encoding: UTF-8 when it starts with the UTF-8
// byte-order mark or is valid UTF-8 holding a byte outside ASCII, else code page 932
// (which a new file gets too). A code page 932 file keeps every byte a write does not
// change.

#include <cstddef>
#include <filesystem>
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

// The longest text a box of the five mail settings takes, in the main window and in the
// settings dialog alike (Qt's own default would stop at 32,767 without a word).
inline constexpr int MailFieldLength = 1 << 20;

extern MailSettingsRecord MailSettings;
// A path, not a text: a folder name that is not UTF-8 (a Shift-JIS name from an archive)
// reaches open() with its own bytes.
extern std::filesystem::path IniFilePath;

inline constexpr std::size_t ProfileValueLimit = 254;

std::u16string IniFilePathText();

// The value of `key` in `section` of the file named by IniFilePath (section and key
// found without regard to case; the line's text ends at a NUL; surrounding blanks and one
// pair of enclosing double or single quotes removed; at most ProfileValueLimit bytes in
// code page 932, cut on a character boundary). A missing file, section or key, and a file
// that cannot be read or is no regular file (a FIFO, a folder, a device) read as an
// empty text; opening never waits.
std::u16string ReadIniValue(const std::u16string& section, const std::u16string& key);

// Writes `value` for `key` in `section` of the file named by IniFilePath, creating the
// file, the section or the key as needed and leaving every other line as it was. A
// failed write shows one message box (IniFilePathText() + "
// ファイルの書き込み時にエラーが発生しました。", exclamation, caption "返信 - Tansaku") through the
// window services.
void WriteIniValue(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value);

// Empty when the file named by IniFilePath is missing or can be read; otherwise one
// Japanese sentence that names it and says why its values read as empty.
std::u16string SettingsFileProblem();

// The settings file a program in `programFolder` uses: "Tansaku.ini" beside the program
// when that file exists (a copy carried on a stick keeps its settings), else
// $XDG_CONFIG_HOME/tansaku/Tansaku.ini (an absolute XDG_CONFIG_HOME; by default
// ~/.config/tansaku/Tansaku.ini). A file is never made beside the program, so an
// installed program never writes into a system folder; without a home folder (none, or
// "/") there is no settings file: reads are empty and a save shows its box.
std::filesystem::path SettingsFileLocation(const std::filesystem::path& programFolder);

}  // namespace tansaku
