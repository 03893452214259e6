// SPDX-License-Identifier: MIT
#pragma once
// The pictures of the two mail buttons: the desktop theme's "mail-send" and
// "preferences-system" icons, else the program's own, drawn at every size asked for (the
// program's own icon: app/icon/program_icon.h).

#include <QIcon>

namespace tansaku {

QIcon SendMailIcon();
QIcon MailSettingsIcon();

}  // namespace tansaku
