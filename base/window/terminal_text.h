// SPDX-License-Identifier: MIT
#pragma once
// Writing the program's texts to a terminal (standard error), for the terminal forms.

#include <QString>

namespace tansaku::ui {

// The text made safe for a terminal: CR LF, CR and LF become one line break each;
// every other control character (C0, DEL, C1, which could drive the terminal) becomes "?".
QString terminalSafe(const QString& text);

// Writes prefix + terminalSafe(text) and a line break to standard error, in UTF-8
// (the encoding of a Linux terminal), and flushes it. When there is a prefix, later
// lines of a multi-line text are indented by two spaces.
void writeTerminalLine(const QString& prefix, const QString& text);

}  // namespace tansaku::ui
