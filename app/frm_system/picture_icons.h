#pragma once
// The pictures of the two mail buttons: the desktop theme's "mail-send" and
// "preferences-system" icons, else the program's own, drawn at every size asked for.

#include <QIcon>

namespace tansaku {

QIcon SendMailIcon();
QIcon MailSettingsIcon();

}  // namespace tansaku
