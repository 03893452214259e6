// SPDX-License-Identifier: MIT
#pragma once
// The help system on Windows (help_system.h's calls): the help file Tansaku.chm beside the
// program, shown by the HTML help viewer at its contents; when the viewer is not installed,
// the same pages from the help folder beside the help file, in the default browser.
//
// The viewer (hhctrl.ocx) is loaded from the system folder on the first help request, not
// linked: a program linked against it would not start on a PC without it. The help window
// is nobody's own window (the caller handle is null): the help opened from the modal
// settings dialog stays open when the dialog closes, and HelpQuit closes it with the main
// window.
//
//   HelpFileName      the help file's name, put after the program's folder at start-up
//   HelpBrowserPage   the page the browser shows: help\index.html beside the help file
//   HelpCalls         the platform calls made; SetHelpCalls puts a test's own in place

#include <windows.h>

#include <string>

namespace tansaku {

inline constexpr char16_t HelpFileName[] = u"Tansaku.chm";

std::u16string HelpBrowserPage(const std::u16string& helpFile);

class HelpCalls {
  public:
    virtual ~HelpCalls() = default;
    // Loads the HTML help viewer (once); false when the PC has none.
    virtual bool loadViewer() = 0;
    // The viewer's HtmlHelpW; only called after loadViewer() said true.
    virtual HWND htmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) = 0;
    // ShellExecuteExW with the verb "open": the page in the default browser.
    virtual bool openInBrowser(const wchar_t* file) = 0;
};

// The calls in use: the system's unless a test has put its own in place.
HelpCalls& CurrentHelpCalls();
// Puts `calls` in place (null: the system's again) and forgets whether the viewer was used.
void SetHelpCalls(HelpCalls* calls);

}  // namespace tansaku
