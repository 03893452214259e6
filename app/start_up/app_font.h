#pragma once
// The window font: the desktop's own when it can write Japanese, else an installed
// Japanese desktop font (IPA, Noto CJK, VL, Takao), so captions are never drawn in a
// mix of fonts.

class QApplication;
class QFont;

namespace tansaku {

void UseJapaneseFont(QApplication& application);

// A fixed-pitch font that also writes Japanese at exactly two columns a character, when
// one is installed; else the desktop's fixed font.
QFont JapaneseFixedFont();

}  // namespace tansaku
