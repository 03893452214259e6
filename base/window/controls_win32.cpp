// SPDX-License-Identifier: MIT
#include "base/window/controls_win32.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <vector>

#include "base/window/ui_win32.h"

namespace tansaku::ui::win32 {

namespace {

// Picks Japanese font faces, creates fonts and child controls, measures text and manages tool-tips
// for Win32 windows. Font creation runs in a chain: a list of faces in order of preference is
// checked against the screen's fonts, the winner is kept in a function-local static, and a point
// size and resolution then turn it into a font handle. Measuring uses a temporary memory device
// context. Tool-tips are identified by owner and control together, so changing or reading a tip
// needs the same pair it was added with.
int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Enumerates by exact name and Shift-JIS character set, so a face that is installed without
// Japanese support does not count. The callback sets the flag through its LPARAM and returns 0,
// which ends the enumeration at the first match.
bool FaceExists(HDC screen, const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The order of the list is the preference. The result is empty when no face matches or there is no
// screen context.
std::wstring FirstFace(std::initializer_list<const wchar_t*> faces) {
    HDC screen = GetDC(nullptr);
    std::wstring found;
    for (const wchar_t* face : faces) {
        if (screen && FaceExists(screen, face)) {
            found = face;
            break;
        }
    }
    if (screen) ReleaseDC(nullptr, screen);
    return found;
}

HFONT CreateFaceFont(const std::wstring& face, int dpi, int points, int weight, bool underline,
                     DWORD pitch) {
    // A negative height asks for the character height without internal leading. For example, 9
    // points give -12 at 96 dpi and -18 at 144 dpi.
    const int height = -MulDiv(points, dpi > 0 ? dpi : 96, 72);
    return CreateFontW(height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE,
                       SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       pitch, face.empty() ? nullptr : face.c_str());
}

}  // namespace

int WindowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time, once, because a user32.dll older than Windows 10 1607 lacks this
    // function and a direct import would stop the program from loading.
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

const std::wstring& UiFaceName() {
    // The search runs on the first call only; a font installed later is not noticed until the
    // program restarts.
    static const std::wstring face =
        FirstFace({L"Meiryo UI", L"Yu Gothic UI", L"MS UI Gothic", L"IPAPGothic", L"IPAGothic"});
    return face;
}

const std::wstring& FixedFaceName() {
    static const std::wstring face =
        FirstFace({L"MS Gothic", L"IPAGothic", L"Noto Sans Mono CJK JP", L"Noto Sans Mono"});
    return face;
}

HFONT CreateUiFont(int dpi, int points, int weight, bool underline) {
    return CreateFaceFont(UiFaceName(), dpi, points, weight, underline,
                          DEFAULT_PITCH | FF_DONTCARE);
}

HFONT CreateFixedFont(int dpi, int points) {
    // Without a face of its own the font mapper picks a fixed-pitch one by the pitch asked for.
    return CreateFaceFont(FixedFaceName(), dpi, points, FW_NORMAL, false, FIXED_PITCH | FF_MODERN);
}

HWND CreateChild(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id,
                 DWORD extendedStyle) {
    // For a child window the menu parameter carries the control's id. The control has zero size
    // until it is placed.
    return CreateWindowExW(extendedStyle, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

int TextWidth(HFONT font, const std::u16string& text) {
    if (text.empty()) return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
    // The old font goes back before the context is deleted, so that the caller's font is no longer
    // selected anywhere and can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

int LineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight;
}

HWND CreateTips(HWND owner, int width) {
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    // Setting a maximum width is also what makes a tool-tip honour line breaks.
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, width);
    return tips;
}

namespace {
// With TTF_IDISHWND the control's handle serves as the tool's id, and TTF_SUBCLASS lets the
// tool-tip see the control's mouse messages without relaying. The text pointer is input when
// adding or updating, but the buffer written to when reading.
TTTOOLINFOW ToolOf(HWND owner, HWND control, const wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}
}  // namespace

void AddTip(HWND tips, HWND owner, HWND control, const std::u16string& text) {
    TTTOOLINFOW tool = ToolOf(owner, control, Wide(text));
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetTip(HWND tips, HWND owner, HWND control, const std::u16string& text) {
    TTTOOLINFOW tool = ToolOf(owner, control, Wide(text));
    SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::u16string TipText(HWND tips, HWND owner, HWND control) {
    // Zero-filled, so an unknown tool reads as empty text.
    std::vector<wchar_t> text(8192, L'\0');
    TTTOOLINFOW tool = ToolOf(owner, control, text.data());
    SendMessageW(tips, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    return FromWide(text.data(), wcsnlen(text.data(), text.size()));
}

}  // namespace tansaku::ui::win32
