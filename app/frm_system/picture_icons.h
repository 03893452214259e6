// SPDX-License-Identifier: MIT
#pragma once
// The pictures of the two mail buttons: the desktop theme's "mail-send" and
// "preferences-system" icons, else the program's own, drawn at every size asked for; and
// the program's own icon.

#include <QIcon>
#include <QImage>
#include <QString>
#include <vector>

namespace tansaku {

QIcon SendMailIcon();
QIcon MailSettingsIcon();
// The "tansaku" icon files rendered for the hicolor theme, in two steps: the files'
// pictures, read on any thread, from share/icons beside `programFolder`; then the icon of
// them, on the GUI thread (no pictures: the theme's "tansaku").
std::vector<QImage> ProgramIconImages(const QString& programFolder);
QIcon ProgramIcon(const std::vector<QImage>& images);

}  // namespace tansaku
