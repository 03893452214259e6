#pragma once
// The two windows the main window opens from its settings button and its about menu
// item: the mail settings dialog and the about box, each shown modally.

#include "settings/settings_file.h"

class QWidget;

namespace tansaku {

// The main window's five mail boxes, as the settings dialog fills them after a save.
class MailFieldsTarget {
  public:
    virtual ~MailFieldsTarget() = default;
    virtual void setMailFields(const MailSettingsRecord& settings) = 0;
};

// frmSetting, modal above `parent` (may be null).
void ShowSettingsDialog(QWidget* parent, MailFieldsTarget& mainWindow);

// frmAbout, modal above `parent` (may be null).
void ShowAboutBox(QWidget* parent);

}  // namespace tansaku
