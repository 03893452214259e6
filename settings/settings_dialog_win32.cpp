// SPDX-License-Identifier: MIT
#include "settings/settings_dialog_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "base/window/controls_win32.h"
#include "base/window/ui_win32.h"
#include "base/window/window_services.h"
#include "base/window/window_services_win32.h"
#include "settings/settings_file.h"

namespace tansaku {

namespace {

using ui::win32::CreateChild;
using ui::win32::Wide;
using ui::win32::WindowText;

// A box that received the focus from a click: the click places the caret first, so the
// whole text is selected after it (wParam: the box's id).
constexpr UINT SelectMessage = WM_APP + 1;

constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD DialogExtendedStyle = WS_EX_DLGMODALFRAME;

// A focused box selects at most this many characters of its text.
constexpr int SelectAllLimit = 65000;
// The height of a line of the layout's 9-point font, in twips (the labels' height).
constexpr int LayoutLineTwips = 180;

const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void Place(HWND control, const RECT& place) {
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsTextBox(int id) {
    switch (id) {
        case SettingsDialogWin32::txtSmtpServer:
        case SettingsDialogWin32::txtSmtpPort:
        case SettingsDialogWin32::txtTo:
        case SettingsDialogWin32::txtFrom:
        case SettingsDialogWin32::txtSubject:
        case SettingsDialogWin32::txtUser:
        case SettingsDialogWin32::txtPassword:
            return true;
        default:
            return false;
    }
}

}  // namespace

SettingsDialogWin32::SettingsDialogWin32(HWND owner, std::function<void(HWND)> showAbout)
    : owner_(owner), showAbout_(std::move(showAbout)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    securityChoices_ = {{u"none", u"なし（暗号化しない）"},
                        {u"starttls", u"STARTTLS（ポート587など）"},
                        {u"tls", u"SSL/TLS（ポート465など）"}};
    charsetChoices_ = {{u"iso-2022-jp", u"ISO-2022-JP（従来の形式）"}, {u"utf-8", u"UTF-8"}};
    const ui::win32::DialogTemplate form(DialogStyle, DialogExtendedStyle);
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner_,
                                         ui::win32::DialogProcOf<SettingsDialogWin32>,
                                         reinterpret_cast<LPARAM>(this));
}

SettingsDialogWin32::~SettingsDialogWin32() {
    if (IsWindow(window_)) {
        // The password leaves no copy in the box.
        SetDlgItemTextW(window_, txtPassword, L"");
        SetWindowLongPtrW(window_, DWLP_USER, 0);
        DestroyWindow(window_);
    }
    if (font_) DeleteObject(font_);
}

RECT SettingsDialogWin32::twipsRect(int left, int top, int width, int height, bool text) const {
    RECT place{px(left), px(top), px(left) + px(width), px(top) + px(height)};
    if (text) {
        // A text box or label one line high: at least the font's line (and a box's frame),
        // grown about its middle so that rows keep their alignment.
        const int needed = line_ + (height > LayoutLineTwips ? MulDiv(8, dpi_, 96) : 0);
        const int have = place.bottom - place.top;
        if (needed > have) {
            place.top -= (needed - have) / 2;
            place.bottom = place.top + needed;
        }
    }
    return place;
}

void SettingsDialogWin32::makeControls() {
    dpi_ = ui::win32::WindowDpi(owner_ ? owner_ : window_);
    font_ = ui::win32::CreateUiFont(dpi_, 9);
    line_ = ui::win32::LineHeight(font_);
    // One twip is 1/1440 inch at the monitor's resolution; a taller font grows the whole
    // layout with it, so that no text is cut.
    scale_ = std::max(dpi_, MulDiv(line_, 1440, LayoutLineTwips));

    RECT client{0, 0, px(ClientWidthTwips), px(DialogHeightTwips)};
    AdjustWindowRectEx(&client, DialogStyle, FALSE, DialogExtendedStyle);
    SetWindowPos(window_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    tips_ = ui::win32::CreateTips(window_, px(5400));

    // Frames first; inside one, a control's place is given from the frame's corner.
    struct Frame {
        int id;
        const char16_t* caption;
        RECT place;
    };
    const Frame frames[] = {
        {frameSmtp, u"SMTP情報", twipsRect(90, 360, 4455, 855)},
        {frameEmail, u"メール情報", twipsRect(90, 1320, 4485, 1155)},
        {frameSecurity, u"接続の保護とログイン",
         twipsRect(90, SecurityTopTwips, 4485, SecurityHeightTwips)},
        {frameFormat, u"メールの形式", twipsRect(90, FormatTopTwips, 4485, FormatHeightTwips)},
    };
    auto frameCorner = [&frames](int id) {
        for (const Frame& frame : frames) {
            if (frame.id == id) return POINT{frame.place.left, frame.place.top};
        }
        return POINT{0, 0};
    };
    for (const Frame& frame : frames) {
        Place(CreateChild(window_, L"BUTTON", W(frame.caption), BS_GROUPBOX, frame.id),
              frame.place);
    }
    auto inFrame = [&](int frame, RECT place) {
        const POINT corner = frameCorner(frame);
        OffsetRect(&place, corner.x, corner.y);
        return place;
    };

    // Labels: the layout's widths fit its own font; a wider one keeps the whole caption.
    struct Caption {
        int id;
        int frame;  // 0: the dialog itself
        const char16_t* text;
        RECT place;
    };
    const Caption captions[] = {
        {lblWindow, 0, u"メール送信設定画面", twipsRect(90, 90, 1575, 180, true)},
        {lblSmtpServer, frameSmtp, u"サーバ：", twipsRect(120, 270, 630, 180, true)},
        {lblSmtpPort, frameSmtp, u"ポート：", twipsRect(120, 480, 555, 180, true)},
        {lblTo, frameEmail, u"宛先アドレス：", twipsRect(120, 270, 1050, 180, true)},
        {lblFrom, frameEmail, u"送信者アドレス：", twipsRect(120, 540, 1230, 180, true)},
        {lblSubject, frameEmail, u"件名：", twipsRect(120, 810, 450, 180, true)},
        {lblSecurity, frameSecurity, u"保護：", twipsRect(120, 270, 630, 180, true)},
        {lblUser, frameSecurity, u"ユーザー名：", twipsRect(120, 540, 1050, 180, true)},
        {lblPassword, frameSecurity, u"パスワード：", twipsRect(120, 810, 1050, 180, true)},
        {lblCharset, frameFormat, u"文字コード：", twipsRect(120, 270, 1050, 180, true)},
    };
    for (const Caption& caption : captions) {
        HWND label = CreateChild(window_, L"STATIC", W(caption.text),
                                 SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, caption.id);
        RECT place = caption.frame ? inFrame(caption.frame, caption.place) : caption.place;
        place.right = std::max<LONG>(place.right,
                                     place.left + ui::win32::TextWidth(font_, caption.text) + 2);
        Place(label, place);
    }
    HWND note = CreateChild(window_, L"STATIC", W(NoSecretStoreNote), SS_LEFT | SS_NOPREFIX,
                            lblSecretStore);
    Place(note, inFrame(frameSecurity, twipsRect(120, 1080, 4245, 420)));
    ShowWindow(note, SW_HIDE);

    // The controls that take the focus, in tab order: the five boxes, Save, Cancel,
    // version, help, then the secure-mail group and the form of the mail.
    auto box = [&](int id, int frame, const char16_t* tip, RECT place, DWORD style = 0) {
        HWND edit = CreateChild(window_, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | style, id,
                                WS_EX_CLIENTEDGE);
        SendMessageW(edit, EM_SETLIMITTEXT, MailFieldLength, 0);
        Place(edit, inFrame(frame, place));
        ui::win32::AddTip(tips_, window_, edit, tip);
        return edit;
    };
    box(txtSmtpServer, frameSmtp, u"SMTPサーバ名 or SMTPサーバIPアドレスを指定します",
        twipsRect(1500, 210, 2835, 240, true));
    box(txtSmtpPort, frameSmtp, u"SMTPサーバのポート番号を指定します",
        twipsRect(1500, 480, 2835, 240, true));
    box(txtTo, frameEmail,
        u"宛先メールアドレスを指定します。複数の宛先を指定する場合はセミコロン（;）で区切ります。",
        twipsRect(1500, 240, 2835, 240, true));
    box(txtFrom, frameEmail, u"送信者メールアドレスを指定します", twipsRect(1500, 510, 2835, 240, true));
    box(txtSubject, frameEmail, u"メールの件名を指定します", twipsRect(1500, 780, 2835, 240, true));

    struct Button {
        const char16_t* caption;
        const char16_t* tip;
        RECT place;
    };
    const Button buttons[3] = {
        {u"保存(&S)", u"設定を保存", twipsRect(4680, 1590, 990, 405)},
        {u"ｷｬﾝｾﾙ(&C)", u"キャンセル", twipsRect(4680, 2070, 990, 405)},
        {u"ﾊﾞｰｼﾞｮﾝ情報(&A)", u"バージョン情報を表示", twipsRect(3180, 60, 1380, 285)},
    };
    for (int index = 0; index < 3; ++index) {
        const Button& b = buttons[index];
        // Neither a default nor a cancel button (BS_PUSHBUTTON, ids apart from IDOK and
        // IDCANCEL).
        HWND button = CreateChild(window_, L"BUTTON", W(b.caption), BS_PUSHBUTTON | WS_TABSTOP,
                                  cmdButton0 + index);
        Place(button, b.place);
        ui::win32::AddTip(tips_, window_, button, b.tip);
    }
    // The help button shows the system's question picture; its text names it for screen
    // readers.
    HWND help = CreateChild(window_, L"BUTTON", L"ヘルプ", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP,
                            cmdHelp);
    const RECT helpPlace = twipsRect(4920, 570, 495, 555);
    Place(help, helpPlace);
    const int side = std::min(helpPlace.right - helpPlace.left, helpPlace.bottom - helpPlace.top) *
                     2 / 3;
    HANDLE question = LoadImageW(nullptr, MAKEINTRESOURCEW(32514), IMAGE_ICON, side, side,
                                 LR_SHARED);  // IDI_QUESTION
    SendMessageW(help, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(question));
    ui::win32::AddTip(tips_, window_, help, u"ヘルプを表示します");

    auto list = [&](int id, int frame, const char16_t* tip, std::vector<Choice>& choices) {
        HWND combo = CreateChild(window_, WC_COMBOBOXW, L"",
                                 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id);
        SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        for (const Choice& choice : choices) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choice.text)));
        }
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        // The height given is the closed box's and its open list's together.
        RECT place = inFrame(frame, twipsRect(1500, 210, 2835, 240, true));
        place.bottom = place.top + px(1800);
        Place(combo, place);
        ui::win32::AddTip(tips_, window_, combo, tip);
    };
    list(cboSecurity, frameSecurity,
         u"サーバとの接続を暗号化する方法を選びます（ポート587はSTARTTLS、465はSSL/TLS）",
         securityChoices_);
    box(txtUser, frameSecurity,
        u"ログインするユーザー名を指定します。空欄ならログインしません（ログインには STARTTLS か "
        u"SSL/TLS が必要です）",
        twipsRect(1500, 510, 2835, 240, true));
    box(txtPassword, frameSecurity,
        u"ログインのパスワードです。設定ファイルではなくWindowsの資格情報マネージャーに保存します",
        twipsRect(1500, 780, 2835, 240, true), ES_PASSWORD);
    list(cboCharset, frameFormat,
         u"ISO-2022-JPは従来の日本語のメールです。UTF-8は丸数字や絵文字、添付ファイルの名前も、"
         u"そのままの形で相手に届きます",
         charsetChoices_);

    ui::win32::SetFontOfChildren(window_, font_);
}

INT_PTR SettingsDialogWin32::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id >= cmdButton0 && id < cmdButton0 + 3 && code == BN_CLICKED) {
                if (events_) events_->onButton(id - cmdButton0);
                return TRUE;
            }
            if (id == cmdHelp && code == BN_CLICKED) {
                if (events_) events_->onHelp();
                return TRUE;
            }
            if (IsTextBox(id) && code == EN_SETFOCUS) {
                HWND edit = reinterpret_cast<HWND>(lParam);
                if (GetKeyState(VK_LBUTTON) < 0) {
                    PostMessageW(window_, SelectMessage, static_cast<WPARAM>(id), 0);
                } else {
                    selectWhole(edit);
                }
                return TRUE;
            }
            // Enter (IDOK) and Esc (IDCANCEL) from the dialog manager press nothing.
            return TRUE;
        }
        case SelectMessage: {
            HWND edit = control(static_cast<int>(wParam));
            if (edit && GetFocus() == edit) selectWhole(edit);
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Another monitor's resolution: the font made anew for it, the twips layout
            // scaled with it, the dialog at the place the system suggests.
            const int before = scale_;
            HFONT old = font_;
            dpi_ = std::max<int>(LOWORD(wParam), 1);
            font_ = ui::win32::CreateUiFont(dpi_, 9);
            line_ = ui::win32::LineHeight(font_);
            scale_ = std::max(dpi_, MulDiv(line_, 1440, LayoutLineTwips));
            // The font first: a drop-down list measures its box anew for it.
            ui::win32::SetFontOfChildren(window_, font_);
            ui::win32::ScaleLayout(window_, before, scale_);
            InvalidateRect(window_, nullptr, TRUE);
            if (old) DeleteObject(old);
            SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, px(5400));
            ui::win32::MoveToSuggested(window_, lParam);
            return TRUE;
        }
        case WM_CLOSE:  // the close box, the system menu, Alt+F4
            if (open_ && events_) events_->onQueryUnload();
            unload();
            return TRUE;
        case WM_SETCURSOR:
            // The hourglass while the program is busy; otherwise each control's own pointer.
            if (LOWORD(lParam) == HTCLIENT && ui::services().busyPointer()) {
                SetCursor(ui::win32::CurrentPointer());
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void SettingsDialogWin32::selectWhole(HWND edit) const {
    const int length = std::min(GetWindowTextLengthW(edit), SelectAllLimit);
    SendMessageW(edit, EM_SETSEL, 0, length);
}

HWND SettingsDialogWin32::field(SettingsField which) const {
    switch (which) {
        case SettingsField::SmtpServer:
            return control(txtSmtpServer);
        case SettingsField::SmtpPort:
            return control(txtSmtpPort);
        case SettingsField::From:
            return control(txtFrom);
        case SettingsField::To:
            return control(txtTo);
        case SettingsField::Subject:
            return control(txtSubject);
    }
    return control(txtSmtpServer);
}

void SettingsDialogWin32::setCaption(const std::u16string& caption) {
    SetWindowTextW(window_, Wide(caption));
}

void SettingsDialogWin32::setFieldText(SettingsField which, const std::u16string& text) {
    HWND edit = field(which);
    SetWindowTextW(edit, Wide(text));
    SendMessageW(edit, EM_SETSEL, 0, 0);  // the start of a long value in view, not its end
}

std::u16string SettingsDialogWin32::fieldText(SettingsField which) const {
    return WindowText(field(which));
}

void SettingsDialogWin32::focusField(SettingsField which) {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field(which)), TRUE);
}

void SettingsDialogWin32::choose(HWND box, std::vector<Choice>& choices,
                                 const std::u16string& key) {
    auto found = std::find_if(choices.begin(), choices.end(),
                              [&key](const Choice& choice) { return choice.key == key; });
    if (found == choices.end()) {
        // A value this dialog does not know stays as it is until the user picks another.
        choices.push_back({key, u"不明な値: " + key});
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choices.back().text)));
        found = choices.end() - 1;
    }
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(found - choices.begin()), 0);
}

void SettingsDialogWin32::setSecurityMode(const std::u16string& mode) {
    choose(control(cboSecurity), securityChoices_, mode);
}

std::u16string SettingsDialogWin32::securityMode() const {
    const LRESULT index = SendMessageW(control(cboSecurity), CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= securityChoices_.size()) return u"none";
    return securityChoices_[static_cast<std::size_t>(index)].key;
}

void SettingsDialogWin32::setMailCharset(const std::u16string& charset) {
    choose(control(cboCharset), charsetChoices_, charset);
}

std::u16string SettingsDialogWin32::mailCharset() const {
    const LRESULT index = SendMessageW(control(cboCharset), CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= charsetChoices_.size()) {
        return u"iso-2022-jp";
    }
    return charsetChoices_[static_cast<std::size_t>(index)].key;
}

void SettingsDialogWin32::setUserName(const std::u16string& user) {
    SetDlgItemTextW(window_, txtUser, Wide(user));
    SendDlgItemMessageW(window_, txtUser, EM_SETSEL, 0, 0);
}

std::u16string SettingsDialogWin32::userName() const { return WindowText(control(txtUser)); }

void SettingsDialogWin32::focusUserName() {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(txtUser)), TRUE);
}

void SettingsDialogWin32::setPassword(const SecretText& password) {
    SetDlgItemTextW(window_, txtPassword, Wide(password.text()));
}

SecretText SettingsDialogWin32::password() const {
    HWND edit = control(txtPassword);
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, u'\0');
    const int copied =
        GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()));
    SecretText password(text.substr(0, static_cast<std::size_t>(std::max(copied, 0))));
    WipeText(text);
    return password;
}

void SettingsDialogWin32::setSecretStoreAvailable(bool available) {
    HWND edit = control(txtPassword);
    if (!available) SetWindowTextW(edit, L"");
    EnableWindow(edit, available ? TRUE : FALSE);
    ShowWindow(control(lblSecretStore), available ? SW_HIDE : SW_SHOWNA);
}

void SettingsDialogWin32::showAboutBox() {
    if (showAbout_) showAbout_(window_);
}

void SettingsDialogWin32::showModal() {
    if (open_ || !window_) return;
    open_ = true;
    if (events_) events_->onLoad();
    if (!open_) return;  // unloaded while it loaded
    // Centred over the window it was opened from, else on the screen.
    RECT box{}, over{};
    GetWindowRect(window_, &box);
    if (!owner_ || !GetWindowRect(owner_, &over)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    }
    const int width = box.right - box.left, height = box.bottom - box.top;
    SetWindowPos(window_, nullptr, over.left + (over.right - over.left - width) / 2,
                 std::max<LONG>(over.top + (over.bottom - over.top - height) / 2, 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The box that has the focus when the dialog opens starts with its text selected.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(txtSmtpServer)), TRUE);
    // Until the window is gone (unload destroys it).
    ui::win32::RunModalLoop(window_);
    open_ = false;
}

void SettingsDialogWin32::close() { unload(); }

void SettingsDialogWin32::unload() {
    if (!open_) return;
    open_ = false;
    DestroyWindow(window_);
}

}  // namespace tansaku
