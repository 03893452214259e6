// SPDX-License-Identifier: MIT
#include "app/terminal/console_services_win32.h"

#include <cstdio>

#include "app/terminal/terminal_face.h"
#include "base/window/native_window_win32.h"
#include "base/window/terminal_secret.h"
#include "base/window/timer_win32.h"
#include "base/window/ui_win32.h"

namespace tansaku {

// Writes the line and returns without waiting for an answer. The busy state ends here, as it does
// in askPassword.
void ConsoleServices::messageBox(const ui::MessageBoxCall& box) {
    busy_ = false;
    // The caption, then the box's text; its lines end in CR LF, a terminal's in LF.
    std::u16string line = box.caption.empty() ? std::u16string() : box.caption + u": ";
    for (std::size_t i = 0; i < box.text.size(); ++i) {
        // Only the CR of a CR LF pair is dropped; the LF is copied on the next round. A CR
        // standing alone, or as the last character, is kept.
        if (box.text[i] == u'\r' && i + 1 < box.text.size() && box.text[i + 1] == u'\n') continue;
        line.push_back(box.text[i]);
    }
    WriteText(stderr, line + u"\n");
}

void ConsoleServices::processPendingMessages() { ui::win32::ProcessPendingUiMessages(); }

void ConsoleServices::showModal(NativeWindow dialog) { ui::win32::RunModalLoop(HwndOf(dialog)); }

std::unique_ptr<ui::Timer> ConsoleServices::createTimer() {
    return std::make_unique<ui::win32::Win32Timer>();
}

// Puts the caption before the prompt in the same "caption: text" form as messageBox, and passes on
// the result of ReadTerminalSecret unchanged.
bool ConsoleServices::askPassword(const ui::PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    return ui::ReadTerminalSecret(
        (prompt.caption.empty() ? std::u16string() : prompt.caption + u": ") + prompt.text,
        password);
}

}  // namespace tansaku
