// SPDX-License-Identifier: MIT
// StartSysInfo's sources on Linux: the settings file's key, the process's PATH, an
// executable regular file as the "can start" test, and a detached start.

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cstdlib>

#include "base/text/file_names.h"
#include "settings/settings_file.h"
#include "settings/sys_info_launcher.h"

namespace tansaku {

namespace {

bool isStartableFile(const std::u16string& file) {
    const std::string name = hikyaku::platformFileName(file);
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.c_str(), X_OK) == 0;
}

}  // namespace

SysInfoSources MachineSysInfoSources() {
    SysInfoSources sources;
    sources.settingsPath = ReadIniValue(u"Tansaku", u"SysInfoPath");
    if (const char* path = std::getenv("PATH")) sources.pathVariable = hikyaku::fileNameText(path);
    sources.canStart = isStartableFile;
    return sources;
}

bool StartDetached(const std::u16string& program) {
    // No shell and no arguments: the configured text names the program and nothing else.
    return QProcess::startDetached(QString::fromStdU16String(program), {});
}

void StartSysInfo() { StartSysInfo(MachineSysInfoSources(), StartDetached); }

}  // namespace tansaku
