// SPDX-License-Identifier: MIT
#include "base/window/window_services_win32.h"

#include <algorithm>
#include <vector>

#include "base/window/native_window_win32.h"
#include "base/window/timer_win32.h"
#include "base/window/ui_win32.h"

namespace tansaku::ui::win32 {

namespace {

// Message boxes, the busy pointer and the password prompt become user32 calls here. For a
// password, askPassword runs a modal dialog whose procedure creates the controls on WM_INITDIALOG,
// copies the text out on OK and ends the loop; a PasswordDialog on askPassword's stack, reached
// through DWLP_USER, carries the prompt in and the answer out. The busy flag is kept by
// setBusyPointer and read back through services() when a window answers WM_SETCURSOR. Both modal
// calls drop the busy state before they open, so the user does not meet an hourglass over a
// question.
UINT IconStyle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
            return MB_ICONEXCLAMATION;
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
        case MessageIcon::None:
            break;
    }
    return 0;
}

// SecureZeroMemory, because a plain fill of a buffer about to be freed may be optimised away. The
// size is in bytes: 9 wide characters clear 18.
void Wipe(std::vector<wchar_t>& buffer) {
    SecureZeroMemory(buffer.data(), buffer.size() * sizeof(wchar_t));
}

// The password dialog: what it shows, and where the answer goes.
struct PasswordDialog {
    // Both references name the caller's objects, so this struct is valid only while askPassword is
    // running its modal loop.
    const PasswordPrompt& prompt;
    std::u16string& password;
    // Set on OK alone, which tells an empty password that was accepted from a cancelled prompt.
    bool given = false;
};

void TakePassword(HWND dialog, PasswordDialog& state) {
    HWND field = GetDlgItem(dialog, PasswordFieldId);
    const int length = GetWindowTextLengthW(field);
    // One element more than the text for the terminating null: 8 characters need 9.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(field, buffer.data(), length + 1);
    // The length is the count really copied, without the null, because GetWindowTextLengthW may
    // report more than the text has. On Windows wchar_t and char16_t are both 16 bits wide, so the
    // cast keeps each code unit as it is.
    state.password.assign(reinterpret_cast<const char16_t*>(buffer.data()),
                          static_cast<std::size_t>(std::max(copied, 0)));
    state.given = true;
    Wipe(buffer);
}

void ClearField(HWND dialog) {
    // The field's own copy of the text goes with the dialog; it is emptied first.
    SetDlgItemTextW(dialog, PasswordFieldId, L"");
}

// Sizes the dialog around a fixed client area, creates the controls and then centres it. The
// centring comes last because it needs the final outer size.
void LayOutPasswordDialog(HWND dialog, const PasswordPrompt& prompt) {
    HFONT font = UiFont();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    const DWORD extended = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    // This is the client area. AdjustWindowRectEx pushes left and top below zero, so the outer
    // width is right minus left: with 3-pixel borders, 323 - (-3) = 326.
    RECT frame{0, 0, 320, 120};
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(dialog, Wide(prompt.caption));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    struct Control {
        const wchar_t* kind;
        const wchar_t* text;
        DWORD style;
        int id;
        RECT place;  // left, top, right, bottom in client pixels
    };
    // Creation order is the tab order: field, OK, Cancel. SS_NOPREFIX shows an "&" in the prompt
    // as written instead of underlining the next letter.
    const Control controls[] = {
        {L"STATIC", Wide(prompt.text), SS_LEFT | SS_NOPREFIX, PasswordTextId, {12, 10, 308, 46}},
        {L"EDIT",
         L"",
         WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
         PasswordFieldId,
         {12, 50, 308, 72}},
        {L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {140, 84, 220, 108}},
        {L"BUTTON", L"キャンセル", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {228, 84, 308, 108}},
    };
    for (const Control& control : controls) {
        // For a child window the menu argument carries the control's id, which GetDlgItem and
        // WM_COMMAND use later.
        HWND made = CreateWindowExW(
            0, control.kind, control.text, WS_CHILD | WS_VISIBLE | control.style,
            control.place.left, control.place.top, control.place.right - control.place.left,
            control.place.bottom - control.place.top, dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
        // A new control starts with the system font, so each one is given the UI font.
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Centred on the owner, or on the screen without one.
    RECT area;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &area)) {
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT window;
    GetWindowRect(dialog, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Half the spare room goes on each side: an owner from 100 to 900 and a dialog 326 wide give
    // left = 100 + (800 - 326) / 2 = 337.
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
    auto* state = reinterpret_cast<PasswordDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            state = reinterpret_cast<PasswordDialog*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            LayOutPasswordDialog(dialog, state->prompt);
            SetFocus(GetDlgItem(dialog, PasswordFieldId));
            return FALSE;  // the focus is set
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == dialog ||
                IsChild(dialog, reinterpret_cast<HWND>(wParam))) {
                // Only the client area is answered; the frame and caption keep their default
                // pointers.
                if (LOWORD(lParam) == HTCLIENT) {
                    SetCursor(CurrentPointer());
                    // A dialog procedure's return value says only whether it handled the message;
                    // the message's own result goes through DWLP_MSGRESULT. TRUE there stops the
                    // default handling from setting another pointer.
                    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
                    return TRUE;
                }
            }
            return FALSE;
        case WM_COMMAND:
            if (!state) return FALSE;
            if (LOWORD(wParam) == IDOK) {
                TakePassword(dialog, *state);
                // Must follow TakePassword, which reads the same field.
                ClearField(dialog);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            // The dialog manager also sends IDCANCEL for the Escape key, so both take this path.
            if (LOWORD(wParam) == IDCANCEL) {
                ClearField(dialog);
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            ClearField(dialog);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HCURSOR CurrentPointer() { return SystemCursor(services().busyPointer() ? IDC_WAIT : IDC_ARROW); }

void Win32WindowServices::messageBox(const MessageBoxCall& box) {
    setBusyPointer(false);
    // With no active window the owner is null; MB_TASKMODAL then still disables this thread's
    // top-level windows.
    MessageBoxW(GetActiveWindow(), Wide(box.text), Wide(box.caption),
                MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | IconStyle(box.icon));
}

void Win32WindowServices::setBusyPointer(bool busy) {
    // The pointer has two states; repeated calls do not stack.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        // SetCursor returns the pointer it replaces. The early return above keeps a second busy
        // call from saving the hourglass itself as the pointer to restore.
        before_ = SetCursor(SystemCursor(IDC_WAIT));
    } else {
        // A null before_ means no pointer was shown at the time, so the arrow stands in.
        SetCursor(before_ ? before_ : SystemCursor(IDC_ARROW));
        before_ = nullptr;
    }
}

bool Win32WindowServices::busyPointer() const { return busy_; }

void Win32WindowServices::processPendingMessages() { ProcessPendingUiMessages(); }

void Win32WindowServices::showModal(NativeWindow dialog) { RunModalLoop(HwndOf(dialog)); }

std::unique_ptr<Timer> Win32WindowServices::createTimer() { return std::make_unique<Win32Timer>(); }

bool Win32WindowServices::hasDisplay() const { return true; }

bool Win32WindowServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    setBusyPointer(false);
    PasswordDialog state{prompt, password};
    // LayOutPasswordDialog reads this style back from the window to work out the frame size.
    const DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), GetActiveWindow(),
                                PasswordDialogProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be created returns 0 or -1, so failure reads as a cancel. The
    // caller's password is written only on OK.
    return result == IDOK && state.given;
}

}  // namespace tansaku::ui::win32
