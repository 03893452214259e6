#pragma once
// The window font: the desktop's own when it can write Japanese, else an installed
// Japanese desktop font (IPA, Noto CJK, VL, Takao), so captions are never drawn in a
// mix of fonts.

class QApplication;

namespace tansaku {

void UseJapaneseFont(QApplication& application);

}  // namespace tansaku
