// SPDX-License-Identifier: MIT
#include "base/window/ui_win32.h"

#include <cstring>

#include "base/window/controls_win32.h"

namespace tansaku::ui::win32 {

namespace {

HFONT MakeUiFont() {
    // The user-interface face of controls_win32.h at the screen's resolution; a system
    // without any of its faces gets the stock GUI font.
    HFONT font = nullptr;
    if (!UiFaceName().empty()) {
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        font = CreateUiFont(dpi > 0 ? dpi : 96, 9);
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return font;
}

int TwipsToPixels(int twips, int index) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, index) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return MulDiv(twips, dpi > 0 ? dpi : 96, 1440);
}

}  // namespace

std::u16string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

HFONT UiFont() {
    static const HFONT font = MakeUiFont();
    return font;
}

DialogTemplate::DialogTemplate(DWORD style, DWORD extendedStyle) {
    // DLGTEMPLATE, then the menu, class and title arrays (one zero word each), rounded
    // up to whole DWORDs.
    words_.assign((sizeof(DLGTEMPLATE) + 3 * sizeof(WORD) + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    DLGTEMPLATE head{};
    head.style = style;
    head.dwExtendedStyle = extendedStyle;
    std::memcpy(words_.data(), &head, sizeof head);
}

int TwipsToPixelsX(int twips) { return TwipsToPixels(twips, LOGPIXELSX); }

int TwipsToPixelsY(int twips) { return TwipsToPixels(twips, LOGPIXELSY); }

bool DispatchUiMessage(MSG& message) {
    if (message.hwnd) {
        // Keys for a dialog or its controls: the dialog manager's access keys and Tab.
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        wchar_t className[16] = {};
        if (root && GetClassNameW(root, className, 16) && std::wcscmp(className, L"#32770") == 0 &&
            IsDialogMessageW(root, &message)) {
            return true;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

void ProcessPendingUiMessages() {
    // A handler that posts again at once could keep one pass going for ever: a pass
    // handles at most what a busy queue holds in a moment.
    constexpr int MostPerPass = 10000;
    MSG message;
    bool quit = false;
    WPARAM quitCode = 0;
    for (int handled = 0; handled < MostPerPass && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
         ++handled) {
        if (message.message == WM_QUIT) {
            // The host's loop must still see it: taken out of the way, put back afterwards.
            quit = true;
            quitCode = message.wParam;
            continue;
        }
        DispatchUiMessage(message);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void RunModalLoop(HWND window) {
    if (window == nullptr || !IsWindow(window)) return;
    const HWND owner = GetWindow(window, GW_OWNER);
    // EnableWindow answers whether the window was disabled before.
    const bool ownerWasEnabled = owner != nullptr && !EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        DispatchUiMessage(message);
    }
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
}

}  // namespace tansaku::ui::win32
