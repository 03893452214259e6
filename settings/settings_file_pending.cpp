// The settings file while its reader and writer are not in this tree: nothing is read
// and nothing is written; the location follows the documented rule's first half.
#include "settings/settings_file.h"

namespace tansaku {

MailSettingsRecord MailSettings;
std::u16string IniFilePath;

std::u16string ReadIniValue(const std::u16string&, const std::u16string&) { return {}; }

void WriteIniValue(const std::u16string&, const std::u16string&, const std::u16string&) {}

std::u16string SettingsFileLocation(const std::u16string& programFolder) {
    return programFolder + u"/Tansaku.ini";
}

}  // namespace tansaku
