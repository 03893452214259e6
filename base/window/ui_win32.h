// SPDX-License-Identifier: MIT
#pragma once
// What every Win32 window of the program shares: text handed to the wide calls, the
// user-interface font, windows made from an empty in-memory dialog template, and the
// dispatch of one message (dialog keys first, so that access keys and Tab work in every
// loop: the send window's own, a pass of pending messages, a message box's).
//
//   Wide(text)                 a std::u16string as the wide calls take it (no copy)
//   UiFont()                   a font that shows Japanese, shared, never deleted
//   SystemCursor(IDC_WAIT)     a system pointer
//   DialogTemplate             an empty dialog template; controls are made in code
//   DispatchUiMessage(msg)     IsDialogMessageW for dialogs, else Translate/Dispatch
//   ProcessPendingUiMessages() every message waiting now, once; a WM_QUIT is kept
//   RunModalLoop(window)       shows a window modally: its owner disabled, messages run
//                              until the window is destroyed

#include <windows.h>

#include <string>
#include <vector>

namespace tansaku::ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");

inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A system pointer by its IDC_ id (integer ids, which the narrow headers spell as char*).
inline HCURSOR SystemCursor(LPCSTR id) {
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(reinterpret_cast<ULONG_PTR>(id)));
}

// The text of a window or control, read through GetWindowTextW.
std::u16string WindowText(HWND window);

HFONT UiFont();

// An in-memory template of a dialog without controls, DWORD-aligned as the dialog
// calls require.
class DialogTemplate {
  public:
    DialogTemplate(DWORD style, DWORD extendedStyle);
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    std::vector<DWORD> words_;
};

// Pixels for a length given in twips (1/1440 inch) at the screen's resolution.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);

bool DispatchUiMessage(MSG& message);

void ProcessPendingUiMessages();

// Shows `window` and runs the thread's messages until it is destroyed, its owner (if
// any) disabled meanwhile and enabled and activated again afterwards. A WM_QUIT that
// arrives meanwhile ends the loop and is put back for the host's loop. A null or
// destroyed window returns at once.
void RunModalLoop(HWND window);

}  // namespace tansaku::ui::win32
