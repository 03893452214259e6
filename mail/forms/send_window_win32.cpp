// SPDX-License-Identifier: MIT
#include "mail/forms/send_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "base/window/ui_win32.h"
#include "base/window/window_services_win32.h"

namespace hikyaku {

namespace {

using tansaku::ui::win32::FromWide;
using tansaku::ui::win32::TwipsToPixelsX;
using tansaku::ui::win32::TwipsToPixelsY;
using tansaku::ui::win32::Wide;

// Posted to the window once it shows, so that onActivate runs from the window's own
// loop and never from inside ShowWindow; wParam is the display it belongs to.
constexpr UINT ActivateMessage = WM_APP + 1;

constexpr DWORD WindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD WindowExtendedStyle = WS_EX_DLGMODALFRAME;

RECT TwipsRect(int left, int top, int width, int height) {
    const int x = TwipsToPixelsX(left);
    const int y = TwipsToPixelsY(top);
    return RECT{x, y, x + TwipsToPixelsX(width), y + TwipsToPixelsY(height)};
}

HWND MakeControl(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id,
                 RECT place) {
    HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left,
                                   place.top, place.right - place.left, place.bottom - place.top,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(tansaku::ui::win32::UiFont()),
                 FALSE);
    return control;
}

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' ||
           unit == u'\f';
}

// A multi-line text (a server's reply) on the one status line.
std::u16string OneLine(const std::u16string& text) {
    std::u16string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        line.push_back(text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i]);
    }
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    std::size_t last = line.size();
    while (last > first && IsBlank(line[last - 1])) --last;
    return line.substr(first, last - first);
}

}  // namespace

SendWindowWin32::SendWindowWin32(SendWindowEvents& events) : events_(events) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const tansaku::ui::win32::DialogTemplate form(WindowStyle, WindowExtendedStyle);
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), form.get(), nullptr, DialogProc,
                                         reinterpret_cast<LPARAM>(this));
}

SendWindowWin32::~SendWindowWin32() {
    enableOthers();
    if (window_) {
        SetWindowLongPtrW(window_, DWLP_USER, 0);
        DestroyWindow(window_);
    }
}

INT_PTR CALLBACK SendWindowWin32::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<SendWindowWin32*>(lParam);
        self->window_ = dialog;
        self->makeControls();
        return FALSE;  // no control takes the focus: the unseen buttons take none
    }
    auto* self = reinterpret_cast<SendWindowWin32*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->handle(message, wParam, lParam) : FALSE;
}

void SendWindowWin32::makeControls() {
    RECT client{0, 0, TwipsToPixelsX(ClientWidthTwips), TwipsToPixelsY(ClientHeightTwips)};
    AdjustWindowRectEx(&client, WindowStyle, FALSE, WindowExtendedStyle);
    SetWindowPos(window_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(window_, L"メール送信");

    const RECT frame = TwipsRect(120, 60, 3615, 1005);
    MakeControl(window_, L"BUTTON", L"", BS_GROUPBOX, Frame1, frame);
    // Inside the frame: its controls are the window's own, placed by the frame's corner.
    auto inFrame = [&frame](RECT place) {
        OffsetRect(&place, frame.left, frame.top);
        return place;
    };
    RECT title = inFrame(TwipsRect(1080, 240, 1500, 180));
    HWND label = MakeControl(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, lblTitle, title);
    // 180 twips fit a 9-point font; a taller font grows the label about its middle.
    if (HDC context = GetDC(label)) {
        HGDIOBJ old = SelectObject(context, tansaku::ui::win32::UiFont());
        TEXTMETRICW metrics{};
        GetTextMetricsW(context, &metrics);
        SelectObject(context, old);
        ReleaseDC(label, context);
        const int height = metrics.tmHeight;
        if (height > title.bottom - title.top) {
            title.top -= (height - (title.bottom - title.top)) / 2;
            title.bottom = title.top + height;
            SetWindowPos(label, nullptr, title.left, title.top, title.right - title.left, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    HWND bar = MakeControl(window_, PROGRESS_CLASSW, L"", 0, ProgressBar1,
                           inFrame(TwipsRect(180, 540, 3225, 270)));
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar, PBM_SETPOS, 0, 0);

    // Along the bottom edge; it sizes itself to the window.
    HWND status = MakeControl(window_, STATUSCLASSNAMEW, L"", SBARS_TOOLTIPS | CCS_BOTTOM,
                              StatusBar1, RECT{0, 0, 0, 0});
    SendMessageW(status, WM_SIZE, 0, 0);

    // Unseen, so they take no focus and are no default button: only their access keys
    // (and a program's click) reach them.
    MakeControl(window_, L"BUTTON", L"送信(&S)", BS_PUSHBUTTON, cmdButton0,
                TwipsRect(5130, 240, 735, 735));
    MakeControl(window_, L"BUTTON", L"終了(&X)", BS_PUSHBUTTON, cmdButton0 + 1,
                TwipsRect(4320, 240, 735, 735));
}

INT_PTR SendWindowWin32::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if ((id == cmdButton0 || id == cmdButton0 + 1) && HIWORD(wParam) == BN_CLICKED) {
                if (open_) events_.onButton(id - cmdButton0);
                return TRUE;
            }
            // Escape (IDCANCEL) and Enter (IDOK) from the dialog manager: no way to close
            // the send window, nor to send.
            return TRUE;
        }
        case WM_CLOSE:  // the close box, the control menu, Alt+F4
            unload(0);
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && open_ && !activated_) {
                PostMessageW(window_, ActivateMessage, static_cast<WPARAM>(display_), 0);
            }
            return FALSE;
        case ActivateMessage:
            if (static_cast<int>(wParam) == display_ && open_ && !activated_ &&
                IsWindowVisible(window_)) {
                activated_ = true;
                events_.onActivate();
            }
            return TRUE;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(tansaku::ui::win32::CurrentPointer());
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void SendWindowWin32::setCaption(const std::u16string& caption) {
    SetWindowTextW(window_, Wide(caption));
}

void SendWindowWin32::setTitleText(const std::u16string& text) {
    SetDlgItemTextW(window_, lblTitle, Wide(text));
}

std::u16string SendWindowWin32::titleText() const {
    return tansaku::ui::win32::WindowText(GetDlgItem(window_, lblTitle));
}

void SendWindowWin32::setProgress(int value) {
    SendDlgItemMessageW(window_, ProgressBar1, PBM_SETPOS,
                        static_cast<WPARAM>(std::clamp(value, 0, 100)), 0);
}

int SendWindowWin32::progress() const {
    return static_cast<int>(SendDlgItemMessageW(window_, ProgressBar1, PBM_GETPOS, 0, 0));
}

void SendWindowWin32::setStatusText(const std::u16string& text) {
    statusText_ = text;
    const std::u16string line = OneLine(text);
    HWND status = GetDlgItem(window_, StatusBar1);
    SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(line)));
    // The whole text in the tip, shown where the line is cut short.
    std::u16string tip;
    if (line != text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
            tip.push_back(text[i] == u'\r' ? u'\n' : text[i]);
        }
        while (!tip.empty() && tip.back() == u'\n') tip.pop_back();
    }
    SendMessageW(status, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(Wide(tip)));
}

std::u16string SendWindowWin32::statusText() const { return statusText_; }

void SendWindowWin32::placeOnScreen() {
    RECT window;
    if (!GetWindowRect(window_, &window)) return;
    const double screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const double screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const double top = screenHeight * 0.85 / 2 - (window.bottom - window.top) / 2.0;
    const double left = screenWidth / 2 - (window.right - window.left) / 2.0;
    SetWindowPos(window_, nullptr, static_cast<int>(std::lround(left)),
                 static_cast<int>(std::lround(top)), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SendWindowWin32::showModal() {
    if (open_ || !window_) return;
    open_ = true;
    activated_ = false;
    ++display_;
    events_.onLoad();
    if (!open_) return;  // the job closed the window while it loaded

    disableOthers();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // Reported from the loop below, also where the window system does not activate it.
    PostMessageW(window_, ActivateMessage, static_cast<WPARAM>(display_), 0);
    MSG message;
    while (open_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The host is ending: its own loop must see the quit as well.
            PostQuitMessage(static_cast<int>(message.wParam));
            unload(1);
            break;
        }
        if (got == -1) {
            unload(1);
            break;
        }
        tansaku::ui::win32::DispatchUiMessage(message);
    }
    enableOthers();
}

void SendWindowWin32::close() { unload(1); }

bool SendWindowWin32::isOpen() const { return open_; }

void SendWindowWin32::unload(int reason) {
    if (!open_ || unloading_) return;
    unloading_ = true;
    events_.onQueryUnload(reason);  // the close is never cancelled
    unloading_ = false;
    open_ = false;
    // The others first, so that activation goes back to them when this one hides.
    enableOthers();
    ShowWindow(window_, SW_HIDE);
    // Wakes the modal loop, which may be waiting for a message.
    PostMessageW(window_, WM_NULL, 0, 0);
}

namespace {
struct Collect {
    HWND self;
    std::vector<HWND>* found;
};

// A callback of the platform's calling convention (stdcall on 32-bit Windows, which a
// lambda cannot take).
BOOL CALLBACK collectEnabled(HWND window, LPARAM data) {
    auto* collect = reinterpret_cast<Collect*>(data);
    if (window != collect->self && IsWindowVisible(window) && IsWindowEnabled(window)) {
        collect->found->push_back(window);
    }
    return TRUE;
}
}  // namespace

void SendWindowWin32::disableOthers() {
    Collect collect{window_, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), collectEnabled, reinterpret_cast<LPARAM>(&collect));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

void SendWindowWin32::enableOthers() {
    for (HWND window : disabled_) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    disabled_.clear();
}

}  // namespace hikyaku
