// SPDX-License-Identifier: MIT
#pragma once
// The small pieces every Win32 window made in code uses, beside ui_win32.h:
//
//   WindowDpi(window)          the dots per inch of the monitor a window is on
//   UiFaceName, FixedFaceName  the Japanese faces this system has
//   CreateUiFont(dpi, ...)     a new font of the user-interface face, for one resolution
//   CreateChild                a control made in code, placed later
//   TextWidth, LineHeight      one line of text in a font
//   CreateTips, AddTip, SetTip, TipText   the tool-tips of a window's controls
//   DialogProcOf<View>         the dialog procedure of a view made from a dialog template

#include <windows.h>

#include <string>

namespace tansaku::ui::win32 {

// The resolution a window is drawn at: its monitor's where the process is aware of each
// monitor's (Windows 10 1607 and later, and Wine), else the screen's; 96 when unknown.
int WindowDpi(HWND window);

// The user-interface face this system has, the first of Meiryo UI, Yu Gothic UI and
// MS UI Gothic (the IPA Gothic faces that Wine finds on a Linux host after them), or the
// fixed-pitch one (MS Gothic, then IPAGothic, Noto Sans Mono CJK JP); empty when none.
const std::wstring& UiFaceName();
const std::wstring& FixedFaceName();

// A new font of `points` size at `dpi`; the caller deletes it (DeleteObject).
HFONT CreateUiFont(int dpi, int points, int weight = FW_NORMAL, bool underline = false);
HFONT CreateFixedFont(int dpi, int points);

// A control of `parent` (WS_CHILD and WS_VISIBLE added), placed later.
HWND CreateChild(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id,
                 DWORD extendedStyle = 0);
// The width of one line of text in `font`, and the font's line height, in pixels.
int TextWidth(HFONT font, const std::u16string& text);
int LineHeight(HFONT font);

// A tool-tip window for the controls of `owner`, with several lines where a tip has them
// (at most `width` pixels wide); each control's tip added with AddTip, changed with SetTip,
// read back with TipText.
HWND CreateTips(HWND owner, int width);
void AddTip(HWND tips, HWND owner, HWND control, const std::u16string& text);
void SetTip(HWND tips, HWND owner, HWND control, const std::u16string& text);
std::u16string TipText(HWND tips, HWND owner, HWND control);

// A new resolution (WM_DPICHANGED): `font` given to every control of `window`; every
// control's place and the client area scaled from `from` to `to` dots per inch (a layout
// drawn in twips, whose places are linear in the resolution; a drop-down list keeps its
// list's height); the window moved to the corner the system suggests (the message's
// lParam; its size stays the layout's).
void SetFontOfChildren(HWND window, HFONT font);
void ScaleLayout(HWND window, int from, int to);
void MoveToSuggested(HWND window, LPARAM suggested);

// The dialog procedure of a view whose window is made with
// CreateDialogIndirectParamW(..., DialogProcOf<View>, LPARAM(view)): WM_INITDIALOG keeps the
// view with its dialog, gives the view its window and lets it make its controls; every later
// message goes to the view's handle() (none before WM_INITDIALOG, nor after the view has let
// go of its window). The view names this procedure its friend.
template <class View>
INT_PTR CALLBACK DialogProcOf(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* view = reinterpret_cast<View*>(lParam);
        view->window_ = dialog;
        view->makeControls();
        return FALSE;
    }
    auto* view = reinterpret_cast<View*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return view ? view->handle(message, wParam, lParam) : FALSE;
}

}  // namespace tansaku::ui::win32
