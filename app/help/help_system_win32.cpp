// SPDX-License-Identifier: MIT
#include "app/help/help_system_win32.h"

#include <htmlhelp.h>
#include <objbase.h>
#include <shellapi.h>

#include "app/help/help_system.h"

namespace tansaku {

namespace {

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

class SystemHelpCalls final : public HelpCalls {
  public:
    bool loadViewer() override {
        if (!tried_) {
            tried_ = true;
            // From the system folder only: a file of that name beside the program, or in
            // the current folder, is never loaded in its place.
            if (HMODULE viewer =
                    ::LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
                htmlHelp_ = reinterpret_cast<decltype(&::HtmlHelpW)>(
                    reinterpret_cast<void*>(::GetProcAddress(viewer, "HtmlHelpW")));
                // Kept loaded to the end: the viewer's own thread runs its window.
            }
        }
        return htmlHelp_ != nullptr;
    }

    HWND htmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) override {
        return htmlHelp_ ? htmlHelp_(caller, file, command, data) : nullptr;
    }

    bool openInBrowser(const wchar_t* file) override {
        // The shell may hand the page to an extension that needs COM on this thread.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED |
                                                          COINIT_DISABLE_OLE1DDE);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOASYNC;
        info.lpVerb = L"open";
        info.lpFile = file;
        info.nShow = SW_SHOWNORMAL;
        const bool opened = ::ShellExecuteExW(&info) != FALSE;
        if (SUCCEEDED(com)) ::CoUninitialize();
        return opened;
    }

  private:
    bool tried_ = false;
    decltype(&::HtmlHelpW) htmlHelp_ = nullptr;
};

HelpCalls* installedCalls = nullptr;
// The viewer has been asked to show the help since the last HelpQuit.
bool viewerUsed = false;

}  // namespace

std::u16string HelpBrowserPage(const std::u16string& helpFile) {
    const std::size_t slash = helpFile.find_last_of(u"\\/");
    const std::u16string folder =
        slash == std::u16string::npos ? std::u16string() : helpFile.substr(0, slash + 1);
    return folder + u"help\\index.html";
}

HelpCalls& CurrentHelpCalls() {
    static SystemHelpCalls system;
    return installedCalls ? *installedCalls : system;
}

void SetHelpCalls(HelpCalls* calls) {
    installedCalls = calls;
    viewerUsed = false;
}

void HelpContents() {
    HelpCalls& calls = CurrentHelpCalls();
    const std::u16string& file = HelpFilePath();
    // The viewer reports a missing or unreadable file itself; the program does not check.
    if (calls.loadViewer()) {
        viewerUsed = true;
        calls.htmlHelp(nullptr, wide(file), HH_DISPLAY_TOC, 0);
        return;
    }
    calls.openInBrowser(wide(HelpBrowserPage(file)));
}

void HelpQuit() {
    // Nothing to close when the viewer was never asked (a browser's window is its own).
    if (!viewerUsed) return;
    viewerUsed = false;
    CurrentHelpCalls().htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

}  // namespace tansaku
