// SPDX-License-Identifier: MIT
#include "settings/about_box_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "base/window/controls_win32.h"
#include "base/window/ui_win32.h"
#include "base/window/window_services.h"
#include "base/window/window_services_win32.h"

namespace tansaku {

namespace {

using ui::win32::CreateChild;
using ui::win32::TextWidth;
using ui::win32::Wide;
using ui::win32::WindowText;

// Shows an about box as a Win32 dialog, placing its controls by measuring their texts in the
// current fonts. The constructor creates the window and showModal calls onLoad, lays the box out,
// centres it and runs a modal loop until unload destroys the window. Input arrives in handle,
// which passes clicks to events_ and closing requests to unload. The fonts, the icon and dpi_
// belong together: a change of resolution renews them all before the next layout.
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The window is created with these two styles, and layout passes the same pair to
// AdjustWindowRectEx; if they differed, the client area would come out the wrong size.
constexpr DWORD DialogExtendedStyle = WS_EX_DLGMODALFRAME;

// Negative sizes become 0, so a column with no room left gives an empty control. Stacking order
// and activation stay as they are.
void Place(HWND control, int x, int y, int width, int height) {
    SetWindowPos(control, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The height of `text` wrapped at `width` pixels in `font`.
int WrappedHeight(HFONT font, const std::u16string& text, int width) {
    // No text takes no height, so an empty notice leaves no blank line in the box.
    if (text.empty()) return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT room{0, 0, width, 0};
    // DT_CALCRECT draws nothing and only extends the rectangle's bottom. DT_NOPREFIX and
    // DT_EDITCONTROL match the SS_NOPREFIX and SS_EDITCONTROL styles of the notice label, so the
    // measured breaks agree with the drawn ones.
    DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &room,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    // The font must be out of the device context before that is deleted; the caller still owns it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return room.bottom;
}

// The width of the widest line of `text`.
int WidestLine(HFONT font, const std::u16string& text) {
    int widest = 0;
    std::size_t start = 0;
    // With "ab\r\ncd" the first pass takes "ab\r", drops the \r and moves start to 4; the second
    // takes "cd" and sets start to 7, past the length of 6, which ends the loop. Empty text makes
    // one pass over an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        widest = std::max(widest, TextWidth(font, line));
        start = end + 1;
    }
    return widest;
}

// The link control's text: the address as its one link.
std::u16string LinkMarkup(const std::u16string& url) { return u"<a>" + url + u"</a>"; }

}  // namespace

AboutBoxWin32::AboutBoxWin32(HWND owner) : owner_(owner) {
    // The link control's class has to be registered before makeControls can create lblURL.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    const ui::win32::DialogTemplate form(DialogStyle, DialogExtendedStyle);
    // The object's address travels as the creation parameter, which the dialog procedure receives
    // with WM_INITDIALOG. If creation fails window_ is null, and showModal then returns without
    // doing anything.
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner_,
                                         ui::win32::DialogProcOf<AboutBoxWin32>,
                                         reinterpret_cast<LPARAM>(this));
}

// A box that was shown and closed has no window left, while one that was never shown still has it.
// The window goes first, because its controls use the fonts and the icon freed after it.
AboutBoxWin32::~AboutBoxWin32() {
    if (IsWindow(window_)) {
        SetWindowLongPtrW(window_, DWLP_USER, 0);
        DestroyWindow(window_);
    }
    for (HFONT font : {font_, titleFont_}) {
        if (font) DeleteObject(font);
    }
    if (icon_) DestroyIcon(icon_);
}

// Needs window_ to be set, since the controls become its children. The resolution comes from the
// owner when there is one, so the box starts out with the scale of the window it opens from.
void AboutBoxWin32::makeControls() {
    dpi_ = ui::win32::WindowDpi(owner_ ? owner_ : window_);
    font_ = ui::win32::CreateUiFont(dpi_, 9);
    titleFont_ = ui::win32::CreateUiFont(dpi_, 14, FW_BOLD);

    CreateChild(window_, L"STATIC", L"", SS_ICON | SS_CENTERIMAGE, picIcon);
    showIcon();

    CreateChild(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, lblTitle);
    CreateChild(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, lblVersion);
    CreateChild(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, lblLegalNotice);
    CreateChild(window_, WC_LINK, L"", WS_TABSTOP, lblURL);
    CreateChild(window_, L"STATIC", L"", SS_ETCHEDHORZ, lineSeparator);
    CreateChild(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, lblDisclaimer);
    // OK first in tab order: the focus starts there, and Enter presses it (the default).
    CreateChild(window_, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, cmdOK);
    CreateChild(window_, L"BUTTON", L"ｼｽﾃﾑ情報(&S)...", BS_PUSHBUTTON | WS_TABSTOP, cmdSysInfo);
    // This gives the children the normal font, so the title's larger one has to be set after it.
    ui::win32::SetFontOfChildren(window_, font_);
    SendMessageW(control(lblTitle), WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), FALSE);
    ShowWindow(control(lblURL), SW_HIDE);
    layout();
}

// icon_ holds just the icon this object must destroy. The system's fallback is loaded with
// LR_SHARED and must not be destroyed, so icon_ stays null in that case. The old icon is freed
// last, once the control no longer shows it. The side is 48 pixels at 96 dpi and 72 at 144.
void AboutBoxWin32::showIcon() {
    const int side = MulDiv(48, dpi_, 96);
    HICON before = icon_;
    // The program's own icon (resource 1 of Tansaku.exe), else the system's information one.
    icon_ = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0));
    HICON shown = icon_ ? icon_
                        : static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32516),
                                                        IMAGE_ICON, side, side, LR_SHARED));
    SendMessageW(control(picIcon), STM_SETICON, reinterpret_cast<WPARAM>(shown), 0);
    if (before) DestroyIcon(before);
}

// Measures first, then places the controls from top to bottom, with y as the running top edge.
// Distances are in twips turned to pixels by px: at 96 dpi px(240) is 16, so the texts start at 16
// + 48 + 16 = 80. Can be repeated whenever texts, fonts or dpi_ have changed.
void AboutBoxWin32::layout() {
    const int line = ui::win32::LineHeight(font_);
    const int titleLine = ui::win32::LineHeight(titleFont_);
    const int margin = px(240);
    const int iconSide = MulDiv(48, dpi_, 96);
    const int textsLeft = margin + iconSide + px(240);
    const std::u16string title = WindowText(control(lblTitle));
    const std::u16string version = WindowText(control(lblVersion));
    const std::u16string notice = WindowText(control(lblLegalNotice));
    const std::u16string memory = WindowText(control(lblDisclaimer));
    // The link is measured from url_, as the control's own text also holds the markup.
    const bool link = !url_.empty();

    // The caption is measured without its &, which marks the access key and is not drawn as a
    // character.
    const int buttonWidth =
        std::max(px(1260), TextWidth(font_, u"ｼｽﾃﾑ情報(S)...") + MulDiv(24, dpi_, 96));
    const int buttonHeight = std::max(px(345), line + MulDiv(10, dpi_, 96));
    const int textsWidth = std::max({TextWidth(titleFont_, title), TextWidth(font_, version),
                                     link ? TextWidth(font_, url_) + 4 : 0});
    // The notice wraps; it widens the box only as far as the classic proportions allow.
    const int noticeWidth = std::min(WidestLine(font_, notice) + 2, px(7200));
    // The widest of three needs wins: the classic width, the icon with the texts, and the memory
    // line with the buttons. At 96 dpi the classic width is 382; texts 300 wide need 80 + 300 + 16
    // = 396, so the box grows to that.
    const int clientWidth =
        std::max({px(ClientWidthTwips), textsLeft + std::max(textsWidth, noticeWidth) + margin,
                  margin + TextWidth(font_, memory) + px(240) + buttonWidth + margin});
    const int room = clientWidth - textsLeft - margin;

    int y = margin;
    Place(control(picIcon), margin, margin, iconSide, iconSide);
    Place(control(lblTitle), textsLeft, y, room, titleLine);
    y += titleLine + px(60);
    Place(control(lblVersion), textsLeft, y, room, line);
    y += line + px(180);
    // Wrapped at the final column width, which may be more than noticeWidth when another text has
    // widened the box.
    const int noticeHeight = WrappedHeight(font_, notice, room);
    Place(control(lblLegalNotice), textsLeft, y, room, noticeHeight);
    y += noticeHeight + px(120);
    // Without an address y does not move, so the hidden link leaves no gap.
    if (link) {
        Place(control(lblURL), textsLeft, y, std::min(room, TextWidth(font_, url_) + 4), line + 2);
        y += line + px(60);
    }
    ShowWindow(control(lblURL), link ? SW_SHOWNA : SW_HIDE);

    // The line goes below whichever reaches lower, the texts or the icon, so short texts cannot
    // pull it up across the icon.
    const int lineTop = std::max(y, margin + iconSide) + px(180);
    Place(control(lineSeparator), px(120), lineTop, clientWidth - 2 * px(120), 2);
    const int lower = lineTop + px(180);
    // Centred on the height of the OK button, and ending px(240) short of the button column.
    Place(control(lblDisclaimer), margin, lower + (buttonHeight - line) / 2,
          clientWidth - margin - px(240) - buttonWidth - margin, line);
    Place(control(cmdOK), clientWidth - margin - buttonWidth, lower, buttonWidth, buttonHeight);
    Place(control(cmdSysInfo), clientWidth - margin - buttonWidth, lower + buttonHeight + px(90),
          buttonWidth, buttonHeight);
    const int clientHeight =
        std::max(px(ClientHeightTwips), lower + 2 * buttonHeight + px(90) + px(180));

    // The sizes so far are for the client area; this adds caption and borders. The rectangle's
    // left and top turn negative, hence the subtractions. The box keeps its position, which
    // showModal or the WM_DPICHANGED case sets.
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, DialogStyle, FALSE, DialogExtendedStyle);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// TRUE tells the dialog manager that the message has been dealt with, FALSE leaves it to the
// default handling. The clicks are only reported to events_; closing the box is left to unload.
INT_PTR AboutBoxWin32::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == cmdOK && (code == BN_CLICKED || lParam == 0)) {
                // The button, or Enter from the dialog manager (the default button).
                if (events_) events_->onOk();
                return TRUE;
            }
            if (id == cmdSysInfo && code == BN_CLICKED) {
                if (events_) events_->onSysInfo();
                return TRUE;
            }
            // The dialog manager sends IDCANCEL for Esc even though the box has no Cancel button.
            if (id == IDCANCEL) {  // Esc
                unload();
                return TRUE;
            }
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
            // NM_CLICK is the mouse and NM_RETURN the keyboard; both count as following the link.
            if (notice && notice->idFrom == static_cast<UINT_PTR>(lblURL) &&
                (notice->code == NM_CLICK || notice->code == NM_RETURN)) {
                if (events_) events_->onUrlClick();
                return TRUE;
            }
            return FALSE;
        }
        case WM_DPICHANGED: {
            // Another monitor's resolution: the fonts and the icon made anew for it, the box
            // laid out again, at the place the system suggests.
            HFONT oldFont = font_, oldTitle = titleFont_;
            // The low word is the new resolution. At least 1, so that the scaling in px and the
            // fonts has a positive value to work with.
            dpi_ = std::max<int>(LOWORD(wParam), 1);
            font_ = ui::win32::CreateUiFont(dpi_, 9);
            titleFont_ = ui::win32::CreateUiFont(dpi_, 14, FW_BOLD);
            ui::win32::SetFontOfChildren(window_, font_);
            SendMessageW(control(lblTitle), WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), FALSE);
            showIcon();
            for (HFONT font : {oldFont, oldTitle}) {
                if (font) DeleteObject(font);
            }
            layout();
            InvalidateRect(window_, nullptr, TRUE);
            ui::win32::MoveToSuggested(window_, lParam);
            return TRUE;
        }
        case WM_CLOSE:  // the close box, the system menu, Alt+F4
            unload();
            return TRUE;
        case WM_SETCURSOR:
            // The hourglass while the program is busy; otherwise each control's own pointer.
            if (LOWORD(lParam) == HTCLIENT && ui::services().busyPointer()) {
                SetCursor(ui::win32::CurrentPointer());
                // A dialog procedure's return value just says the message was handled; the result
                // itself goes through DWLP_MSGRESULT. TRUE there keeps the system from setting
                // another pointer over this one.
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void AboutBoxWin32::setCaption(const std::u16string& caption) {
    SetWindowTextW(window_, Wide(caption));
}

void AboutBoxWin32::setTitle(const std::u16string& text) {
    SetDlgItemTextW(window_, lblTitle, Wide(text));
}

void AboutBoxWin32::setVersion(const std::u16string& text) {
    SetDlgItemTextW(window_, lblVersion, Wide(text));
}

void AboutBoxWin32::setLegalNotice(const std::u16string& text) {
    SetDlgItemTextW(window_, lblLegalNotice, Wide(text));
}

void AboutBoxWin32::setMemoryLine(const std::u16string& text) {
    SetDlgItemTextW(window_, lblDisclaimer, Wide(text));
}

// Keeps the plain address for layout and url(). Nothing is laid out again here: a link set during
// onLoad gets its place from the layout call in showModal.
void AboutBoxWin32::setUrl(const std::u16string& text) {
    url_ = text;
    SetDlgItemTextW(window_, lblURL, Wide(LinkMarkup(text)));
    // No web page: no link to click or to reach with Tab.
    ShowWindow(control(lblURL), text.empty() ? SW_HIDE : SW_SHOWNA);
    EnableWindow(control(lblURL), text.empty() ? FALSE : TRUE);
}

void AboutBoxWin32::showModal() {
    // A second call while the box is up is ignored.
    if (open_ || !window_) return;
    open_ = true;
    if (events_) events_->onLoad();
    // onLoad may have closed the box, and unload has then destroyed the window, so nothing below
    // may touch it.
    if (!open_) return;
    // Comes after onLoad, which may have set texts, and before the centring, which needs the final
    // size.
    layout();
    // Centred on the screen: top = screen height / 2 - box height / 2, left likewise.
    RECT box{};
    // The outer size, caption and borders included. On a screen 1080 high a box of 300 gets its
    // top at 540 - 150 = 390.
    GetWindowRect(window_, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    SetWindowPos(window_, nullptr, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2,
                 GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // With TRUE the first argument is taken as the handle of the control to focus. Unlike
    // SetFocus, this message also keeps the default button's border right.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(cmdOK)), TRUE);
    // Until the window is gone (unload destroys it).
    ui::win32::RunModalLoop(window_);
    open_ = false;
}

void AboutBoxWin32::close() { unload(); }

// Does nothing for a box that is not open; the window of one never shown is left to the
// destructor. The flag is cleared before DestroyWindow, whose messages come back into this
// object's window, so a nested call returns at once.
void AboutBoxWin32::unload() {
    if (!open_) return;
    open_ = false;
    DestroyWindow(window_);
}

}  // namespace tansaku
