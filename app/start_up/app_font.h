// SPDX-License-Identifier: MIT
#pragma once
// The windows' Japanese face: the desktop's font when it can write Japanese, else an
// installed Japanese desktop font (IPA, Noto CJK, VL, Takao), so captions are never drawn
// in a mix of fonts; and Qt's own texts (the copy and paste menus, "OK") in Japanese.

class QApplication;
class QFont;

namespace tansaku {

void UseJapaneseFont(QApplication& application);

// Loads Qt's Japanese translations (Debian: qt6-translations-l10n) when they are installed.
void UseJapaneseQtTexts(QApplication& application);

// A fixed-pitch font that also writes Japanese at exactly two columns a character, when
// one is installed; else the desktop's fixed font.
QFont JapaneseFixedFont();

}  // namespace tansaku
