// SPDX-License-Identifier: MIT
#pragma once
// The two windows the main window opens from its settings button and its about menu
// item: the mail settings dialog and the about box, each shown modally.

#include <cstdint>
#include <functional>

#include "base/window/native_window.h"
#include "settings/settings_file.h"

namespace tansaku {

// The main window's five mail boxes, as the settings dialog fills them after a save.
class MailFieldsTarget {
  public:
    virtual ~MailFieldsTarget() = default;
    virtual void setMailFields(const MailSettingsRecord& settings) = 0;
};

// What the two windows take from the program that opens them. Either may be empty: no
// help then, and no memory figure.
struct DialogsHost {
    std::function<void()> showHelp;                     // the help window at its contents page
    std::function<std::uint64_t()> totalPhysicalBytes;  // the about box's memory figure
};

// frmSetting, modal above `parent` (may be empty): the toolkit's own window handle.
void ShowSettingsDialog(NativeWindow parent, MailFieldsTarget& mainWindow,
                        const DialogsHost& host);

// frmAbout, modal above `parent` (may be empty).
void ShowAboutBox(NativeWindow parent, const DialogsHost& host);

}  // namespace tansaku
