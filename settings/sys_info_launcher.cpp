// SPDX-License-Identifier: MIT
#include "settings/sys_info_launcher.h"

#include <vector>

#include "base/window/window_services.h"
#include "settings/settings_file.h"

namespace tansaku {

// Chooses a program from plain data and hands it to a starter, so the file test and the launch
// both come from the caller. StartSysInfo makes one choice and one attempt: if that start fails,
// the box appears and no further candidate is tried.
std::optional<std::u16string> FindSysInfoTool(const SysInfoSources& sources) {
    if (!sources.settingsPath.empty()) return sources.settingsPath;

    std::vector<std::u16string_view> folders;
    const std::u16string_view path = sources.pathVariable;
    std::size_t start = 0;
    // Each pass takes one entry and steps past its colon. "/usr/bin:bin:/opt" gives "/usr/bin",
    // drops "bin", gives "/opt", then start is 18, past the size of 17, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find(u':', start);
        if (end == std::u16string_view::npos) end = path.size();
        const std::u16string_view folder = path.substr(start, end - start);
        if (!folder.empty() && folder.front() == u'/') folders.push_back(folder);
        start = end + 1;
    }

    for (const std::u16string_view tool : KnownSysInfoTools) {
        for (const std::u16string_view folder : folders) {
            std::u16string file(folder);
            if (file.back() != u'/') file += u'/';
            file += tool;
            // Without a canStart test no candidate can be accepted, so the result is empty.
            if (sources.canStart && sources.canStart(file)) return file;
        }
    }
    return std::nullopt;
}

void ShowSysInfoUnavailable() {
    ui::services().messageBox({u"現時点ではｼｽﾃﾑ情報を使用できません",
                               std::u16string(ApplicationTitle), ui::MessageIcon::None});
}

void StartSysInfo(const SysInfoSources& sources, const ProgramStarter& start) {
    const std::optional<std::u16string> tool = FindSysInfoTool(sources);
    if (tool && start && start(*tool)) return;
    ShowSysInfoUnavailable();
}

}  // namespace tansaku
