// The settings dialog and the about box are not built yet: both return at once.
#include "settings/dialogs.h"

namespace tansaku {

void ShowSettingsDialog(QWidget*, MailFieldsTarget&) {}

void ShowAboutBox(QWidget*) {}

}  // namespace tansaku
