// SPDX-License-Identifier: MIT
#pragma once
// The pictures of the two mail buttons: the desktop theme's "mail-send" and
// "preferences-system" icons, else the program's own, drawn at every size asked for; and
// the program's own icon.

#include <QIcon>

namespace tansaku {

QIcon SendMailIcon();
QIcon MailSettingsIcon();
// The "tansaku" icon files rendered for the hicolor theme, from share/icons beside bin/.
QIcon ProgramIcon();

}  // namespace tansaku
