// SPDX-License-Identifier: MIT
#include "app/frm_system/system_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/panel/panel_items.h"
#include "base/window/controls_win32.h"
#include "base/window/native_window_win32.h"
#include "base/window/ui_win32.h"
#include "base/window/window_services.h"
#include "base/window/window_services_win32.h"
#include "settings/settings_file.h"

namespace tansaku {

using panel::Label;
using ui::win32::FromWide;
using ui::win32::Wide;
using ui::win32::WindowText;

namespace {

// A mail box that received the focus from a click: the click places the caret first, so
// the box's selection is made after it (wParam: the box's field).
constexpr UINT MailFocusMessage = WM_APP + 1;
// tick() arms the timer with this id each time; SetTimer with an id already in use replaces that
// timer, so at most one clock timer is pending.
constexpr UINT_PTR ClockTimer = 1;

// Without WS_CLIPCHILDREN: the window paints the inside of its frames, which the group
// boxes leave to it.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Goes into the dialog template and into both AdjustForDpi() calls of layout(). The two uses must
// agree, or the computed outer size no longer gives the client size that was asked for.
constexpr DWORD WindowExtendedStyle = WS_EX_APPWINDOW;

constexpr int PointSize = 9;
// A focused mail box selects at most this many characters (the logic asks for 65,000).
constexpr std::size_t MailBoxLimit = MailFieldLength;

// One line of the mail frame. The field gives the edit box its control id and the caption its
// place in Rows::mailCaptions.
struct MailBox {
    MailField field;
    const wchar_t* caption;
    const wchar_t* tip;
};

// makeControls() creates the boxes in this order, and the order of creation is the tab order. Ids
// come from the field, so moving a line changes the tabbing but not which box is which.
constexpr MailBox MailBoxes[] = {
    {MailField::SmtpServer, L"SMTPサーバー：", L"SMTPサーバー名もしくはIPアドレスを指定します"},
    {MailField::SmtpPort, L"ポート：", L"SMTPサーバーポート番号を指定します"},
    {MailField::SmtpTo, L"宛先：", L"複数の宛先を指定する場合はセミコロン（;）で区切ります"},
    {MailField::SmtpFrom, L"送信者：", L"送信者メールアドレスを指定します"},
    {MailField::SmtpSubject, L"件名：", L"メールの件名を指定します"},
};

// Enumerators serve as array indexes and as offsets from the first control id, so they must stay
// consecutive from 0: SmtpFrom is 3, and its box is txtSmtpServer + 3.
int at(MailField field) { return static_cast<int>(field); }
int at(Label label) { return static_cast<int>(label); }

// Sizes below zero become 0, since a narrow frame can leave a negative remainder for a box. The
// z-order is left alone because the dialog manager takes the tab order from it.
void Place(HWND control, int x, int y, int width, int height) {
    SetWindowPos(control, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Text widths and the line height of one font.
class Measure {
  public:
    // Measures in a memory device context, so no window has to be visible or painted. The font is
    // borrowed and must outlive this object.
    explicit Measure(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        line_ = metrics.tmHeight;
    }
    ~Measure() {
        // The old font goes back in first: a font still selected into a device context cannot be
        // deleted properly, and makeFonts() deletes fonts later.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    // A copy would release the same device context twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int width(const std::wstring& text) const {
        SIZE size{};
        if (text.empty()) return 0;
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // Measures the control's text in this object's font, not in the one the control has. For the
    // drive list that means a Measure of fixedFont_.
    int width(HWND control) const {
        const std::u16string text = WindowText(control);
        return width(std::wstring(Wide(text), text.size()));
    }
    int line() const { return line_; }

  private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
    int line_ = 0;
};

// The rows of one frame of values, as panel_items.h arranges them.
struct Cell {
    // Null means that this half of the row does not exist; layout() and makeControls() test it for
    // the right half.
    HWND caption = nullptr;
    std::vector<Label> values;
};
struct Row {
    Cell left;
    Cell right;
    bool split = false;  // a Left item began it; a Right item may end it
};
// The group box's control id and its rows from top to bottom. The rows are built once in
// makeControls(); layout() only reads them.
struct ValueFrame {
    int id;
    std::vector<Row> rows;
};


// Relies on wchar_t having 16 bits, as it does on Windows. The length is passed along, so the view
// needs no terminating null.
std::wstring W(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

// CR LF line ends for the edit box, which shows a lone LF as nothing.
std::u16string WithCrLf(const std::u16string& text) {
    // "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is because the LF already follows a CR.
    // The reserve is an estimate of the added characters; a text with more line ends just grows
    // the string.
    std::u16string shown;
    shown.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) shown.push_back(u'\r');
        shown.push_back(text[i]);
    }
    return shown;
}

// Turns a client rectangle into the window rectangle around it. The variant that takes a DPI is
// looked up once at run time, because older Windows versions do not export it and a direct import
// would keep the program from starting there. Without it the system's own DPI decides the frame's
// thickness.
BOOL AdjustForDpi(RECT& rect, DWORD style, BOOL menu, DWORD extendedStyle, int dpi) {
    using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = reinterpret_cast<Adjust>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjust) return adjust(&rect, style, menu, extendedStyle, static_cast<UINT>(dpi));
    return AdjustWindowRectEx(&rect, style, menu, extendedStyle);
}

// The usable part of the window's monitor, without the task bar. A window that lies on no monitor
// gets the primary one, and if the query fails the whole primary screen stands in.
RECT WorkArea(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Keeps the last two decimal digits of a value that is not negative: 7 gives "07", and 123 would
// give "23". DateText() uses this to build the year from two halves.
std::u16string TwoDigits(int value) {
    return std::u16string{static_cast<char16_t>(u'0' + value / 10 % 10),
                          static_cast<char16_t>(u'0' + value % 10)};
}


// The buttons' pictures, drawn for the size asked for (sharp at every resolution): the
// colour pass in the pictures' colours, the mask pass in black on white (white is clear).
using Paint = void (*)(HDC dc, int side, bool mask);

// Runs the same paint function twice, once into the colour bitmap and once into the one-bit mask,
// so both have the same outline. The caller owns the icon and must destroy it.
HICON DrawnPicture(int side, Paint paint) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, side, side);
    HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    const RECT all{0, 0, side, side};
    HGDIOBJ old = SelectObject(dc, colour);
    // Where the mask is white, the colour is combined with the background by XOR. Black leaves the
    // background unchanged there, so whatever the picture does not cover must stay black.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    paint(dc, side, false);
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paint(dc, side, true);
    // A bitmap must not be selected into a device context while it is made into an icon or
    // deleted, so the original one goes back before both.
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies, so both bitmaps are released here, whether or not
    // an icon came back.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// Selects a pen and brush for one shape (black in the mask pass) and restores them.
class Ink {
  public:
    // In the mask pass both colours turn black, which makes outline and filling opaque. The pen's
    // width is the same in both passes, so the mask covers exactly what the colour pass draws.
    Ink(HDC dc, bool mask, COLORREF line, COLORREF fill, int width)
        : dc_(dc),
          pen_(CreatePen(PS_SOLID, width, mask ? RGB(0, 0, 0) : line)),
          brush_(CreateSolidBrush(mask ? RGB(0, 0, 0) : fill)) {
        oldPen_ = SelectObject(dc_, pen_);
        oldBrush_ = SelectObject(dc_, brush_);
    }
    ~Ink() {
        // Pen and brush are taken out of the device context before they are deleted, since GDI
        // objects must not be deleted while selected.
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        DeleteObject(brush_);
    }
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

  private:
    HDC dc_;
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
};

int At(int side, double share) { return static_cast<int>(std::lround(side * share)); }

// Every coordinate is a share of the side, so the drawing scales with the font. For side 32 the
// envelope runs from (2, 7) to (26, 24) with a pen one pixel wide.
void PaintEnvelope(HDC dc, int side, bool mask) {
    const int width = std::max(1, side / 24);
    const int left = At(side, 0.06), top = At(side, 0.22), right = At(side, 0.80),
              bottom = At(side, 0.74);
    {
        // The block ends this Ink before the arrow's is made, so the envelope's pen and brush are
        // released before the next pair is selected.
        Ink ink(dc, mask, RGB(0x5a, 0x4a, 0x2a), RGB(0xfb, 0xf3, 0xd9), width);
        Rectangle(dc, left, top, right, bottom);
        // The flap's tip lies at 55 % of the envelope's height: for side 32 at x = 14 and y = 7 +
        // 17 * 55 / 100 = 16. The right end is one pixel in because Rectangle leaves out its right
        // edge.
        const POINT flap[] = {{left, top}, {(left + right) / 2, top + (bottom - top) * 55 / 100},
                              {right - 1, top}};
        Polyline(dc, flap, 3);
    }
    // The arrow that sends it on its way.
    Ink ink(dc, mask, RGB(0x1f, 0x7a, 0x2c), RGB(0x2e, 0x9d, 0x3a), 1);
    // Starts at the shaft's upper left corner and goes clockwise; the head is wider than the shaft
    // and ends in a point at 0.98 of the side. Drawn after the envelope, it covers the envelope's
    // lower right corner.
    const POINT arrow[] = {
        {At(side, 0.50), At(side, 0.64)}, {At(side, 0.76), At(side, 0.64)},
        {At(side, 0.76), At(side, 0.54)}, {At(side, 0.98), At(side, 0.72)},
        {At(side, 0.76), At(side, 0.90)}, {At(side, 0.76), At(side, 0.80)},
        {At(side, 0.50), At(side, 0.80)}};
    Polygon(dc, arrow, 7);
}

// Builds the gear as one closed polygon of 32 points, four to a tooth, and then cuts the hole out
// of it.
void PaintGear(HDC dc, int side, bool mask) {
    constexpr int Teeth = 8;
    constexpr double Pi = 3.14159265358979323846;
    const double centre = side / 2.0;
    const double outer = side * 0.47, inner = side * 0.34;
    std::vector<POINT> outline;
    // The points are 11.25 degrees apart. Points 0 and 1 lie on the outer circle at -5.625 and
    // +5.625 degrees, 2 and 3 on the inner one; the half step centres the first tooth on the
    // horizontal axis.
    for (int i = 0; i < Teeth * 4; ++i) {
        // Each tooth: two points out, two in.
        const double angle = (i - 0.5) * Pi * 2 / (Teeth * 4);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        outline.push_back({static_cast<LONG>(std::lround(centre + radius * std::cos(angle))),
                           static_cast<LONG>(std::lround(centre + radius * std::sin(angle)))});
    }
    {
        Ink ink(dc, mask, RGB(0x4a, 0x4e, 0x55), RGB(0x7b, 0x80, 0x88), std::max(1, side / 24));
        Polygon(dc, outline.data(), static_cast<int>(outline.size()));
    }
    // The hole: clear in both passes (black colour, white mask).
    const int hole = std::max(2, At(side, 0.13));
    // Stock objects belong to the system and are never deleted, so a plain select and restore is
    // enough here and Ink is not used.
    HBRUSH clear = static_cast<HBRUSH>(GetStockObject(mask ? WHITE_BRUSH : BLACK_BRUSH));
    HGDIOBJ oldBrush = SelectObject(dc, clear);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Ellipse leaves out the right and bottom edges of its box, hence the + 1 there. With side 32
    // the centre is 16 and the radius 4, so the box runs from 12 to 21.
    Ellipse(dc, At(side, 0.5) - hole, At(side, 0.5) - hole, At(side, 0.5) + hole + 1,
            At(side, 0.5) + hole + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

HICON SendMailPicture(int side) { return DrawnPicture(side, PaintEnvelope); }
HICON MailSettingsPicture(int side) { return DrawnPicture(side, PaintGear); }

}  // namespace

// What makeControls() creates and layout() places. The order of the frames matters, since layout()
// picks them by index 0, 1 and 2; the mail captions are indexed by MailField.
struct SystemWindowWin32::Rows {
    std::vector<ValueFrame> frames;  // Frame2, Frame4, Frame3
    std::array<HWND, 5> mailCaptions{};
};

// Creates the window hidden and without an owner. The events object is kept by reference and must
// outlive the view. rows_ exists before the window does, because messages can arrive while the
// window is still being created and makeControls() fills it.
SystemWindowWin32::SystemWindowWin32(SystemWindowEvents& events)
    : events_(events), rows_(std::make_unique<Rows>()) {
    // Registers the common control classes used below, such as the status bar and the tool-tips;
    // creating them fails if their class is not registered.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES |
                                                       ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const ui::win32::DialogTemplate form(WindowStyle, WindowExtendedStyle);
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), form.get(), nullptr,
                                         ui::win32::DialogProcOf<SystemWindowWin32>,
                                         reinterpret_cast<LPARAM>(this));
}

// Releases the window first and then the image list, pictures and fonts, because the controls use
// these until they are gone. icon_ is not destroyed: it is a shared resource or a system icon. No
// onUnload is reported from here; that is unload()'s task.
SystemWindowWin32::~SystemWindowWin32() {
    if (window_) {
        KillTimer(window_, ClockTimer);
        // Clears the pointer to this object first, since DestroyWindow still sends messages to the
        // window and they must not find it there.
        SetWindowLongPtrW(window_, DWLP_USER, 0);
        DestroyWindow(window_);  // the menu and the tool-tips go with it
    }
    if (pictureList_) ImageList_Destroy(static_cast<HIMAGELIST>(pictureList_));
    for (HICON picture : {sendPicture_, settingsPicture_}) {
        if (picture) DestroyIcon(picture);
    }
    for (HFONT font : {font_, fixedFont_}) {
        if (font) DeleteObject(font);
    }
}

// Controls keep the font handle and not a copy of the font. So the new fonts are made first,
// handed to every child, and only then are the old ones deleted. On the first run there are no old
// fonts to delete.
void SystemWindowWin32::makeFonts() {
    const HFONT oldFont = font_, oldFixedFont = fixedFont_;
    font_ = ui::win32::CreateUiFont(dpi_, PointSize);
    fixedFont_ = ui::win32::CreateFixedFont(dpi_, PointSize);
    // Every control in the new font (the drive list in the fixed-pitch one), then the old
    // fonts go.
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM self) -> BOOL {
            auto* view = reinterpret_cast<SystemWindowWin32*>(self);
            HFONT font = GetDlgCtrlID(child) == txtDrive ? view->fixedFont_ : view->font_;
            // FALSE asks for no repaint. Both callers run layout() afterwards, and that redraws
            // the whole window once.
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
    for (HFONT font : {oldFont, oldFixedFont}) {
        if (font) DeleteObject(font);
    }
}

// Makes both button pictures anew in sizes taken from the current font, so it must run after
// makeFonts(). A line height of 15 gives a send picture of 30 and a settings picture of max(16,
// 20) = 20 pixels.
void SystemWindowWin32::makePictures() {
    const Measure measure(font_);
    const int sendSide = measure.line() * 2;
    const int settingsSide = std::max(16, sendSide * 2 / 3);
    if (pictureList_) ImageList_Destroy(static_cast<HIMAGELIST>(pictureList_));
    for (HICON picture : {sendPicture_, settingsPicture_}) {
        if (picture) DestroyIcon(picture);
    }
    sendPicture_ = SendMailPicture(sendSide);
    settingsPicture_ = MailSettingsPicture(settingsSide);
    HIMAGELIST list = ImageList_Create(sendSide, sendSide, ILC_COLOR32 | ILC_MASK, 1, 0);
    // The image list copies the icon, so sendPicture_ and the list are separate objects and each
    // is released on its own.
    ImageList_AddIcon(list, sendPicture_);
    pictureList_ = list;

    HWND send = control(cmdButton0);
    // One image serves all states of the button. The rectangle is the space around the picture: 2
    // pixels at the left, top and right, none towards the caption.
    BUTTON_IMAGELIST pictures{list, RECT{2, 2, 2, 0}, BUTTON_IMAGELIST_ALIGN_TOP};
    // Common Controls 6 puts the picture above the caption; an older one shows either, so
    // the caption (the access key's home) stays there.
    SendMessageW(send, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&pictures));
    // The button only borrows the icon, so settingsPicture_ must live until it is replaced here or
    // the window is destroyed.
    SendMessageW(control(cmdButton0 + 1), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(settingsPicture_));
}

// Creates everything inside the window once. dpi_ is set first because the fonts depend on it; at
// the end the fonts must precede the pictures, and both the layout, as each step measures the one
// before. The order in which the controls are created is also their tab order.
void SystemWindowWin32::makeControls() {
    dpi_ = ui::win32::WindowDpi(window_);
    // The window lays itself out for a new resolution (WM_DPICHANGED): the system's own
    // scaling of dialogs (Windows 10 1703 and later) would move the controls a second time.
    using DialogDpiBehavior = BOOL(WINAPI*)(HWND, int, int);
    // Looked up at run time because older Windows versions lack the function; they do not scale
    // dialogs this way either, so nothing is lost without it.
    if (const auto behave = reinterpret_cast<DialogDpiBehavior>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")))) {
        constexpr int DisableAll = 1;  // DDC_DISABLE_ALL
        behave(window_, DisableAll, DisableAll);
    }

    // The menu ---------------------------------------------------------------------------
    menu_ = CreateMenu();
    // The popup belongs to the menu bar once it is appended, and the bar to the window once it is
    // set. That is why the destructor destroys neither.
    HMENU file = CreatePopupMenu();
    // The offset from mnuFileItem0 is the index that onMenuItem() receives. The separator takes up
    // index 1, so the entries after it are 2 and 3.
    AppendMenuW(file, MF_STRING, mnuFileItem0 + 0, L"終了(&X)");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, mnuFileItem0 + 2, L"ﾍﾙﾌﾟ(&H)...");
    AppendMenuW(file, MF_STRING, mnuFileItem0 + 3, L"ﾊﾞｰｼﾞｮﾝ情報(&A)...");
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"ﾌｧｲﾙ(&F)");
    SetMenu(window_, menu_);

    // LR_SHARED leaves the icon in the system's hands, so it must not be destroyed. If the program
    // carries no icon with this number, the standard application icon is used.
    icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                          IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (!icon_) icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    // Several lines where a tip has them (the WINS labels' own tip and the whole value).
    tips_ = ui::win32::CreateTips(window_, px(7200));
    auto addTip = [this](HWND control, std::u16string_view text) {
        ui::win32::AddTip(tips_, window_, control, std::u16string(text));
    };

    // The frames, their captions and values ----------------------------------------------
    Rows& controls = *rows_;
    // Captions take consecutive ids in the order they are created, running on from the value
    // frames into the mail frame. Layout reaches them by window handle, so no code here depends on
    // a single id.
    int captionId = lblTitle0;
    auto caption = [&](std::u16string_view text) {
        return ui::win32::CreateChild(window_, L"STATIC", W(text).c_str(),
                           SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, captionId++);
    };
    // Builds one group box and its rows from the panel items of that frame. Left opens a split
    // row, Right fills its second half, and Beside adds a value to the cell filled last. So Left
    // A, Beside B, Right C, Beside D make one row: A's caption with A and B, then C's caption with
    // C and D.
    auto valueFrame = [&](const panel::PanelFrame& info, int id) {
        ui::win32::CreateChild(window_, L"BUTTON", W(info.title).c_str(), BS_GROUPBOX, id);
        ValueFrame frame{id, {}};
        for (const panel::PanelItem& item : panel::PanelItems()) {
            if (item.frame != info.frame) continue;
            if (item.cell == panel::Cell::Beside) {
                // With no row to join, the item is left out and gets no value control. updateTip()
                // therefore checks for a missing control.
                if (frame.rows.empty()) continue;
                Row& row = frame.rows.back();
                (row.right.caption ? row.right : row.left).values.push_back(item.label);
            } else {
                Cell cell{caption(item.WindowCaption()), {item.label}};
                // A Right item joins the last row only if a Left item began that row and its
                // second half is still free. Otherwise it gets a row of its own that is not split,
                // and its values may use the full width.
                if (item.cell == panel::Cell::Right && !frame.rows.empty() &&
                    frame.rows.back().split && !frame.rows.back().right.caption) {
                    frame.rows.back().right = cell;
                } else {
                    frame.rows.push_back(Row{cell, {}, item.cell == panel::Cell::Left});
                }
            }
        }
        // The values after their captions, each one line with "…" where it is cut short.
        for (const Row& row : frame.rows) {
            for (const Cell* cell : {&row.left, &row.right}) {
                for (Label label : cell->values) {
                    // SS_NOTIFY is needed for the tool-tip: without it a static control lets the
                    // mouse through to the window behind. SS_NOPREFIX shows an "&" in a value as
                    // it is.
                    HWND value = ui::win32::CreateChild(
                        window_, L"STATIC", L"",
                        SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOTIFY,
                        lblValue0 + at(label));
                    // Remembers the tip that is in force, so that updateTip() can tell whether
                    // anything changed.
                    tipTexts_[static_cast<std::size_t>(at(label))] =
                        std::u16string(panel::ItemOf(label).toolTip);
                    addTip(value, panel::ItemOf(label).toolTip);
                }
            }
        }
        controls.frames.push_back(std::move(frame));
    };
    // The calls must keep this sequence: Frame2, Frame4 and Frame3 become frames[0], [1] and [2],
    // which layout() treats as system, network and start-up.
    valueFrame(panel::PanelFrames()[0], Frame2);

    ui::win32::CreateChild(window_, L"BUTTON", W(panel::DriveFrame.title).c_str(), BS_GROUPBOX, Frame1);

    valueFrame(panel::PanelFrames()[1], Frame4);
    valueFrame(panel::PanelFrames()[2], Frame3);

    // The mail frame: captions and boxes in tab order, then the two buttons ------------------
    ui::win32::CreateChild(window_, L"BUTTON", L"メール送信", BS_GROUPBOX, Frame5);
    for (const MailBox& box : MailBoxes) {
        // Stored by field and not by position in the table, because layout() looks the captions up
        // with the MailField value.
        controls.mailCaptions[static_cast<std::size_t>(at(box.field))] =
            caption(std::u16string_view(reinterpret_cast<const char16_t*>(box.caption)));
        HWND edit = ui::win32::CreateChild(window_, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP,
                                txtSmtpServer + at(box.field), WS_EX_CLIENTEDGE);
        // Limits what the user can type or paste. Text set by setMailField() is not cut by it.
        SendMessageW(edit, EM_SETLIMITTEXT, MailBoxLimit, 0);
        addTip(edit, reinterpret_cast<const char16_t*>(box.tip));
    }
    HWND send = ui::win32::CreateChild(window_, L"BUTTON", L"送信(&S)", BS_PUSHBUTTON | WS_TABSTOP,
                            cmdButton0);
    addTip(send, u"PC情報をメールで送信します");
    // The text names the button for screen readers; the picture is all that shows.
    HWND settings = ui::win32::CreateChild(window_, L"BUTTON", L"メール送信設定",
                                BS_PUSHBUTTON | BS_ICON | WS_TABSTOP, cmdButton0 + 1);
    addTip(settings, u"「メール送信」情報を編集します");

    // The drive list last in tab order: the focus starts in the first mail box.
    HWND drive = ui::win32::CreateChild(window_, L"EDIT", L"",
                                        ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                            ES_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                                        txtDrive, WS_EX_CLIENTEDGE);
    SendMessageW(drive, EM_SETLIMITTEXT, 0, 0);  // as long as the list is

    // The bar finds its own place and height whenever it gets WM_SIZE, so layout() sends it that
    // message instead of placing it.
    ui::win32::CreateChild(window_, STATUSCLASSNAMEW, L"", CCS_BOTTOM, StatusBar1);

    // tick() comes last: it fills in date and time and starts the timer that keeps them going.
    makeFonts();
    makePictures();
    layout();
    tick();
}

// Measures all texts, derives the two columns' widths and the two rows' heights, fits them to the
// monitor, sizes the window and then places every control. It can be repeated at any time once the
// controls and fonts exist, and runs again after a new resolution, in show() and for each label
// changed while the window is visible. The window's position stays as it was.
void SystemWindowWin32::layout() {
    const Measure measure(font_);
    const int line = measure.line();
    const int gap = px(90);
    const int margin = px(60);
    const int pad = px(120);
    const int header = line + px(60);  // a frame's caption, then its first row
    const int bottomPad = px(90);
    // The distance from row to row. It grows with the font so that rows cannot overlap, and (pitch
    // - line) / 2 centres a text in it.
    const int pitch = std::max(px(255), line + px(45));

    // The 2 spare pixels keep a text from being cut at its exact width. updateTip() adds the same
    // 2, so a label that got its full width does not count as cut.
    auto captionWidth = [&](const Cell& cell) {
        return cell.caption ? measure.width(cell.caption) + 2 : 0;
    };
    // Adds up the values of a cell and the gaps between them: texts of 40 and 60 with a gap of 6
    // need 42 + 62 + 6 = 110. An empty value that collapses takes neither width nor gap; any other
    // empty value still counts.
    auto valuesWidth = [&](const Cell& cell) {
        int width = 0;
        int shown = 0;
        for (Label label : cell.values) {
            const int w = measure.width(control(lblValue0 + at(label)));
            if (w == 0 && panel::ItemOf(label).collapsesWhenEmpty) continue;
            width += w + 2;
            ++shown;
        }
        return width + std::max(shown - 1, 0) * gap;
    };

    // The widths shared by all rows of a frame, so that captions and values line up: c0 the left
    // captions, v1 the left values, c2 and v3 the captions and values of the right half, and wide
    // the values of rows that are not split.
    struct Columns {
        int c0 = 0, c2 = 0, v1 = 0, v3 = 0, wide = 0;
    };
    auto columnsOf = [&](const ValueFrame& frame) {
        Columns c;
        for (const Row& row : frame.rows) {
            c.c0 = std::max(c.c0, captionWidth(row.left));
            if (row.split) {
                c.c2 = std::max(c.c2, captionWidth(row.right));
                c.v1 = std::max(c.v1, valuesWidth(row.left));
                c.v3 = std::max(c.v3, valuesWidth(row.right));
            } else {
                c.wide = std::max(c.wide, valuesWidth(row.left));
            }
        }
        return c;
    };
    // The wider kind of row decides. With v1 = 100, c2 = 50, v3 = 80 and a gap of 6, a split row
    // needs 242, so a wide value of 200 does not count.
    auto neededWidth = [&](const ValueFrame& frame) {
        const Columns c = columnsOf(frame);
        const int split = c.v1 + gap + c.c2 + gap + c.v3;
        return pad + c.c0 + gap + std::max(c.wide, split) + pad;
    };
    auto neededHeight = [&](const ValueFrame& frame) {
        return header + static_cast<int>(frame.rows.size()) * pitch + bottomPad;
    };

    Rows& controls = *rows_;
    const ValueFrame& system = controls.frames[0];
    const ValueFrame& network = controls.frames[1];
    const ValueFrame& startUp = controls.frames[2];

    // The mail frame's parts.
    const int editHeight = line + px(105);
    const int mailPitch = editHeight + px(60);
    int mailCaptions = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        // The port shares the server's line at the right edge, so its caption must not widen the
        // column of left captions.
        if (i == static_cast<std::size_t>(at(MailField::SmtpPort))) continue;
        mailCaptions = std::max(mailCaptions, measure.width(controls.mailCaptions[i]) + 2);
    }
    const int portCaption =
        measure.width(controls.mailCaptions[static_cast<std::size_t>(at(MailField::SmtpPort))]) +
        2;
    const int portWidth = measure.width(L"000000") + px(180);
    // The send button is a square that holds the picture of two lines, the caption of one line and
    // some space around them.
    const int sendSide = line * 3 + px(150);
    const int settingsSide = sendSide * 3 / 5;
    // The right-hand strip holds the port on the first line and the two buttons under it; the
    // wider of the two sets its width.
    const int buttonsWidth = std::max(portCaption + gap + portWidth, settingsSide + px(60) + sendSide);
    const int mailNeededWidth = pad + mailCaptions + gap + px(1500) + gap + buttonsWidth + pad;
    // Four lines are enough for five boxes because the port sits beside the server. The
    // alternative is the first line with the send button under it, if that is taller.
    const int mailNeededHeight =
        header + std::max(4 * mailPitch, mailPitch + px(60) + sendSide) + bottomPad;

    // The drive list's widest line, in its own font, and room for a scroll bar.
    int driveWidth = 0;
    {
        const Measure fixed(fixedFont_);
        const std::u16string text = driveText_;
        std::size_t start = 0;
        // Goes through the text piece by piece between line feeds. "ab\ncd" gives 0 to 2, then 3
        // to 5, and then start is 6 and the loop ends. The <= lets an empty text or a final line
        // feed end in an empty piece, which measures 0.
        while (start <= text.size()) {
            std::size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos) end = text.size();
            std::u16string piece = text.substr(start, end - start);
            if (!piece.empty() && piece.back() == u'\r') piece.pop_back();
            driveWidth = std::max(driveWidth, fixed.width(W(piece)));
            start = end + 1;
        }
        driveWidth += 2 * pad + px(120) + GetSystemMetrics(SM_CXVSCROLL) + 8;
    }

    // The px() values are the smallest widths of the columns; contents can only make them wider.
    int left = std::max({px(5520), neededWidth(system), neededWidth(network)});
    int right = std::max({px(4365), neededWidth(startUp), mailNeededWidth, driveWidth});

    // No wider than the monitor's work area: the columns give back what they grew by.
    RECT frameRect{0, 0, 0, 0};
    // Starting from an empty rectangle, the result is the frame alone, and its width is what the
    // borders add to the client area.
    AdjustForDpi(frameRect, WindowStyle, TRUE, WindowExtendedStyle, dpi_);
    const RECT work = WorkArea(window_);
    const int most = (work.right - work.left) - (frameRect.right - frameRect.left) - 2 * margin - gap;
    // Each column gives back in proportion to its growth. With minimums of 300 and 200, widths of
    // 400 and 250 and most = 600, over is 50 and growth 150: the left gives 50 * 100 / 150 = 33,
    // the right 17, leaving 367 + 233 = 600. The minimums are kept even if the monitor is narrower
    // than they are.
    if (left + right > most) {
        const int minLeft = px(5520), minRight = px(4365);
        const int over = left + right - std::max(most, minLeft + minRight);
        const int growth = (left - minLeft) + (right - minRight);
        if (growth > 0 && over > 0) {
            const int fromLeft = MulDiv(over, left - minLeft, growth);
            left -= fromLeft;
            right -= over - fromLeft;
        }
    }

    HWND status = control(StatusBar1);
    // Lets the bar adapt to the current font before its height is read; the client height below
    // depends on it.
    SendMessageW(status, WM_SIZE, 0, 0);
    RECT statusRect{};
    GetWindowRect(status, &statusRect);
    const int statusHeight = statusRect.bottom - statusRect.top;

    int top = std::max({neededHeight(system), px(2790)});
    // The lower part holds the network frame on the left, and start-up and mail one above the
    // other on the right. The taller side sets the height for both.
    int bottom = std::max(neededHeight(network), neededHeight(startUp) + gap + mailNeededHeight);
    const int clientWidth = std::max(px(ClientWidthTwips), margin + left + gap + right + margin);
    // The right column takes whatever the client width leaves, so a window widened to its minimum
    // has no empty strip.
    right = clientWidth - margin - left - gap - margin;
    int clientHeight = margin + top + gap + bottom + margin + statusHeight;
    // Height missing to the minimum is shared by the two rows of frames, with an odd pixel going
    // to the lower: 5 missing pixels make 2 and 3.
    if (clientHeight < px(ClientHeightTwips)) {
        const int extra = px(ClientHeightTwips) - clientHeight;
        top += extra / 2;
        bottom += extra - extra / 2;
        clientHeight = px(ClientHeightTwips);
    }

    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustForDpi(outer, WindowStyle, TRUE, WindowExtendedStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes client room: ask again.
    RECT client{};
    GetClientRect(window_, &client);
    // The size calculation assumes a menu bar of one line. If 600 pixels were wanted and 580 are
    // there, the window is made 20 higher.
    if (client.bottom < clientHeight) {
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left,
                     outer.bottom - outer.top + clientHeight - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The window has its final size only now, so the bar moves to the new bottom edge, and its
    // parts are computed from the new width.
    SendMessageW(status, WM_SIZE, 0, 0);
    placeStatusParts();

    // A frame of values: its rows, each caption | values [| caption | values].
    auto placeFrame = [&](const ValueFrame& frame, int x, int y, int width, int height) {
        Place(control(frame.id), x, y, width, height);
        const Columns c = columnsOf(frame);
        const int contentLeft = x + pad;
        const int contentRight = x + width - pad;
        const int valuesLeft = contentLeft + c.c0 + gap;
        // The second half keeps its width; what the frame lacks comes from both halves.
        int v3 = c.v3;
        // Without right captions (c2 is 0) the values have the whole rest of the row; otherwise
        // the second caption and the gaps around it come off.
        const int room = contentRight - valuesLeft - (c.c2 ? c.c2 + 2 * gap : 0);
        // Shares a shortage in proportion: with v1 = 150, v3 = 100 and room = 200, v3 becomes 200
        // * 100 / 250 = 80 and the left half keeps 120.
        if (c.v1 + v3 > room && c.v1 + v3 > 0) v3 = MulDiv(room, v3, c.v1 + v3);
        const int rightCaption = contentRight - v3 - gap - c.c2;

        // Places a cell's values side by side in two passes: the first adds up fixed widths and
        // stretch shares, the second places them. Between 0 and 300, with a gap of 10, one fixed
        // value of 100 and stretches of 1 and 3, 180 pixels are spare and become 45 and 135.
        auto placeValues = [&](const Cell& cell, int from, int to, int rowTop) {
            // Values that keep their own width first; the others share the rest.
            int fixed = 0, stretch = 0, shown = 0;
            for (Label label : cell.values) {
                HWND value = control(lblValue0 + at(label));
                const panel::PanelItem& item = panel::ItemOf(label);
                const bool empty = GetWindowTextLengthW(value) == 0;
                if (empty && item.collapsesWhenEmpty) continue;
                ++shown;
                if (item.stretch == 0) fixed += measure.width(value) + 2;
                else stretch += item.stretch;
            }
            int spare = std::max(to - from - fixed - std::max(shown - 1, 0) * gap, 0);
            int xAt = from;
            for (Label label : cell.values) {
                HWND value = control(lblValue0 + at(label));
                const panel::PanelItem& item = panel::ItemOf(label);
                const bool empty = GetWindowTextLengthW(value) == 0;
                if (empty && item.collapsesWhenEmpty) {
                    // An empty value leaves no gap behind. Since it may get a text later, the
                    // branch below shows it again.
                    ShowWindow(value, SW_HIDE);
                    continue;
                }
                ShowWindow(value, SW_SHOWNA);
                int w = item.stretch == 0 ? measure.width(value) + 2
                                          : (stretch ? MulDiv(spare, item.stretch, stretch) : 0);
                // Keeps a value from running past its cell into the next caption or the frame's
                // border. What no longer fits is shown with "…", and updateTip() puts the whole
                // text into the tip.
                w = std::min(w, std::max(to - xAt, 0));
                Place(value, xAt, rowTop + (pitch - line) / 2, w, line);
                xAt += w + gap;
            }
        };

        // Rows are placed from the top at a fixed pitch. If the frame is higher than its rows
        // need, the extra room stays below the last one.
        int rowTop = y + header;
        for (const Row& row : frame.rows) {
            const int textTop = rowTop + (pitch - line) / 2;
            Place(row.left.caption, contentLeft, textTop, c.c0, line);
            if (row.split) {
                // The left half ends before the second caption's column even if this row has no
                // right half, so split rows stay aligned with each other.
                placeValues(row.left, valuesLeft, rightCaption - gap, rowTop);
                if (row.right.caption) {
                    Place(row.right.caption, rightCaption, textTop, c.c2, line);
                    placeValues(row.right, rightCaption + c.c2 + gap, contentRight, rowTop);
                }
            } else {
                placeValues(row.left, valuesLeft, contentRight, rowTop);
            }
            rowTop += pitch;
        }
        (void)height;
    };

    const int rightX = margin + left + gap;
    placeFrame(system, margin, margin, left, top);
    Place(control(Frame1), rightX, margin, right, top);
    Place(control(txtDrive), rightX + pad, margin + header, right - 2 * pad,
          top - header - px(120));

    const int lowerTop = margin + top + gap;
    placeFrame(network, margin, lowerTop, left, bottom);
    const int startUpHeight = neededHeight(startUp);
    placeFrame(startUp, rightX, lowerTop, right, startUpHeight);

    // The mail frame fills the rest of the right column.
    const int mailTop = lowerTop + startUpHeight + gap;
    // Never less than mailNeededHeight, because the height of the lower part was chosen to hold
    // both frames and the gap between them.
    const int mailHeight = lowerTop + bottom - mailTop;
    Place(control(Frame5), rightX, mailTop, right, mailHeight);
    const int contentLeft = rightX + pad;
    const int contentRight = rightX + right - pad;
    const int boxesLeft = contentLeft + mailCaptions + gap;
    const int buttonsLeft = contentRight - buttonsWidth;
    int rowTop = mailTop + header;
    for (std::size_t i = 0; i < 5; ++i) {
        const auto field = static_cast<MailField>(i);
        HWND edit = control(txtSmtpServer + at(field));
        HWND label = controls.mailCaptions[i];
        // Uses the first line's position directly and leaves rowTop alone, so the box after the
        // port goes on the second line.
        if (field == MailField::SmtpPort) {
            Place(edit, contentRight - portWidth, mailTop + header, portWidth, editHeight);
            Place(label, contentRight - portWidth - gap - portCaption,
                  mailTop + header + (editHeight - line) / 2, portCaption, line);
            continue;
        }
        // The server's box ends before the port's caption, the others before the buttons' strip.
        const int boxRight = field == MailField::SmtpServer
                                 ? contentRight - portWidth - gap - portCaption - gap
                                 : buttonsLeft - gap;
        Place(label, contentLeft, rowTop + (editHeight - line) / 2, mailCaptions, line);
        Place(edit, boxesLeft, rowTop, boxRight - boxesLeft, editHeight);
        rowTop += mailPitch;
    }
    // Side by side at the lower right, under "ポート：", their bottoms on the last box's.
    const int buttonsBottom = std::max(rowTop - mailPitch + editHeight,
                                       mailTop + header + mailPitch + sendSide);
    Place(control(cmdButton0), contentRight - sendSide, buttonsBottom - sendSide, sendSide,
          sendSide);
    Place(control(cmdButton0 + 1), contentRight - sendSide - px(60) - settingsSide,
          buttonsBottom - settingsSide, settingsSide, settingsSide);

    // Whether a value is cut depends on the widths just given, so the tips are checked after all
    // controls have been placed.
    for (std::size_t i = 0; i < panel::LabelCount; ++i) updateTip(static_cast<Label>(i));
    InvalidateRect(window_, nullptr, TRUE);
}

// Part 0 takes the messages, part 1 the date and part 2 the time. Edges are counted from the left:
// a width of 700 with 90 for the date and 80 for the time gives 530 and 620, and -1 runs the last
// part to the right border.
void SystemWindowWin32::placeStatusParts() {
    HWND status = control(StatusBar1);
    RECT client{};
    GetClientRect(status, &client);
    const Measure measure(font_);
    const int date = measure.width(L"0000/00/00") + px(300);
    const int time = measure.width(L"00:00:00") + px(300);
    const int width = static_cast<int>(client.right);
    int edges[3] = {std::max(width - date - time, 0), std::max(width - time, 0), -1};
    SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
}

// Sets a value's tip to the item's own text, followed by the whole value on a new line if the
// label is too narrow to show it. Without a text of its own, the cut value alone is the tip.
void SystemWindowWin32::updateTip(Label label) {
    HWND value = control(lblValue0 + at(label));
    if (!value || !tips_) return;
    const std::u16string full = WindowText(value);
    RECT room{};
    GetClientRect(value, &room);
    const Measure measure(font_);
    const bool cut = !full.empty() && measure.width(value) + 2 > room.right;
    std::u16string tip(panel::ItemOf(label).toolTip);
    if (cut) tip = tip.empty() ? full : tip + u"\n" + full;
    std::u16string& shown = tipTexts_[static_cast<std::size_t>(at(label))];
    // layout() calls this for every label, and mostly nothing has changed; returning here leaves
    // the tool-tip control alone.
    if (shown == tip) return;
    shown = tip;
    ui::win32::SetTip(tips_, window_, value, shown);
}

// The window's dialog procedure. TRUE means that the message is dealt with, FALSE leaves it to the
// dialog manager.
INT_PTR SystemWindowWin32::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // lParam is 0 for a menu command, whereas a control sends its window handle. After
            // unload() no menu or button event is passed on.
            if (lParam == 0 && id >= mnuFileItem0 && id <= mnuFileItem0 + 3) {
                if (!unloaded_) events_.onMenuItem(id - mnuFileItem0);
                return TRUE;
            }
            if ((id == cmdButton0 || id == cmdButton0 + 1) && code == BN_CLICKED) {
                if (!unloaded_) events_.onButton(id - cmdButton0);
                return TRUE;
            }
            if (id >= txtSmtpServer && id < txtSmtpServer + 5 && code == EN_SETFOCUS) {
                const auto field = static_cast<MailField>(id - txtSmtpServer);
                // A negative key state means that the mouse button is down, so the focus came from
                // a click. The posted message is handled after the edit box has dealt with that
                // click; a selection made right here would be undone by the caret.
                if (GetKeyState(VK_LBUTTON) < 0) {
                    PostMessageW(window_, MailFocusMessage, static_cast<WPARAM>(at(field)), 0);
                } else {
                    events_.onMailFieldFocus(field);
                }
                return TRUE;
            }
            // Enter (IDOK) and Escape (IDCANCEL) from the dialog manager do nothing here.
            return TRUE;
        }
        case MailFocusMessage: {
            const auto field = static_cast<MailField>(wParam);
            // The focus may have moved on before the posted message arrives; then the notice is
            // out of date and is dropped.
            if (GetFocus() == control(txtSmtpServer + at(field))) events_.onMailFieldFocus(field);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam == ClockTimer) tick();
            return TRUE;
        case WM_CLOSE:  // the close box, the system menu, Alt+F4
            // Hides the window and reports the closing; the window itself lives until the
            // destructor destroys it. TRUE keeps the dialog manager from turning the message into
            // a cancel command.
            unload();
            return TRUE;
        case WM_DPICHANGED: {
            // Everything that follows is derived from dpi_, so it changes first: fonts, then
            // pictures, the tips' width and the layout. The move comes last, because layout() sets
            // the size but not the position.
            dpi_ = std::max<int>(LOWORD(wParam), 1);
            makeFonts();
            makePictures();
            SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, px(7200));
            layout();
            ui::win32::MoveToSuggested(window_, lParam);
            return TRUE;
        }
        case WM_SETCURSOR:
            // The hourglass while the program is busy; otherwise each control's own pointer.
            if (LOWORD(lParam) == HTCLIENT && ui::services().busyPointer()) {
                SetCursor(ui::win32::CurrentPointer());
                // A dialog procedure's return value only says that the message was handled. The
                // message's own result goes here, and TRUE stops further processing that would set
                // another pointer.
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Writes date and time into the status bar and arms the timer for the next run. Each interval is
// computed afresh from the clock: at 250 milliseconds past the second it is 755, which lands 5
// milliseconds into the next second, so delays do not add up.
void SystemWindowWin32::tick() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    HWND status = control(StatusBar1);
    const std::u16string date = DateText(now);
    const std::u16string time = TimeText(now);
    SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(Wide(date)));
    SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(Wide(time)));
    // The next tick just after the next whole second, so the seconds never skip or stall.
    SetTimer(window_, ClockTimer, 1000u - now.wMilliseconds + 5u, nullptr);
}

// A fixed form that does not follow the user's regional settings: 7 April 2031 gives "2031/04/07".
std::u16string SystemWindowWin32::DateText(const SYSTEMTIME& time) {
    std::u16string text = TwoDigits(time.wYear / 100) + TwoDigits(time.wYear % 100);
    return text + u"/" + TwoDigits(time.wMonth) + u"/" + TwoDigits(time.wDay);
}

// The hour has no leading zero, while minutes and seconds do: "9:05:03", but "14:05:03".
std::u16string SystemWindowWin32::TimeText(const SYSTEMTIME& time) {
    std::u16string hours = time.wHour >= 10 ? TwoDigits(time.wHour)
                                            : std::u16string(1, static_cast<char16_t>(u'0' + time.wHour));
    return hours + u":" + TwoDigits(time.wMinute) + u":" + TwoDigits(time.wSecond);
}

void SystemWindowWin32::setCaption(const std::u16string& caption) {
    SetWindowTextW(window_, Wide(caption));
}

// Centres within the work area, so the task bar is left out of the calculation. The request is
// remembered, since show() may change the size and must then centre again.
void SystemWindowWin32::centreOnScreen() {
    centred_ = true;
    RECT window{};
    if (!GetWindowRect(window_, &window)) return;
    const RECT work = WorkArea(window_);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left) / 2 - width / 2,
                 work.top + (work.bottom - work.top) / 2 - height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A new text changes the widths of columns and frames, so a visible window is laid out again at
// once. While it is hidden only the tip is brought up to date, which keeps filling many labels
// cheap; show() does the layout.
void SystemWindowWin32::setLabel(Label label, const std::u16string& text) {
    HWND value = control(lblValue0 + at(label));
    SetWindowTextW(value, Wide(text));
    if (IsWindowVisible(window_)) {
        layout();
    } else {
        updateTip(label);
    }
}

// Reads the control's text, which stays complete even when the label shows it shortened.
std::u16string SystemWindowWin32::label(Label label) const {
    return WindowText(control(lblValue0 + at(label)));
}

// Keeps the text as given for driveText() and for measuring in layout(); the box receives a copy
// with CR LF line ends. The column's width follows at the next layout, not here.
void SystemWindowWin32::setDriveText(const std::u16string& text) {
    driveText_ = text;
    SetWindowTextW(control(txtDrive), Wide(WithCrLf(text)));
}

std::u16string SystemWindowWin32::driveText() const { return driveText_; }

// No new layout is needed: the boxes' sizes do not depend on what they contain.
void SystemWindowWin32::setMailField(MailField field, const std::u16string& text) {
    SetWindowTextW(control(txtSmtpServer + at(field)), Wide(text));
}

std::u16string SystemWindowWin32::mailField(MailField field) const {
    return WindowText(control(txtSmtpServer + at(field)));
}

void SystemWindowWin32::selectMailField(MailField field, int start, int length) {
    HWND edit = control(txtSmtpServer + at(field));
    const int size = GetWindowTextLengthW(edit);
    // Both ends are kept within the text. For 10 characters, start 4 and length 65,000 select from
    // 4 to 10; a start beyond the text gives an empty selection at its end. This also keeps out
    // negative values, which EM_SETSEL treats specially.
    start = std::clamp(start, 0, size);
    const int end = start + std::clamp(length, 0, size - start);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// The bar counts its parts from 0, so the interface's panel 1 is part 0 here.
void SystemWindowWin32::setStatusText(const std::u16string& text) {
    SendMessageW(control(StatusBar1), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

std::u16string SystemWindowWin32::statusText() const {
    HWND status = control(StatusBar1);
    // The low word is the length without the terminating null, hence the extra element in the
    // buffer; the high word tells how the part is drawn and is not wanted.
    const auto length = LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buffer.data()));
    return FromWide(buffer.data(), std::wcslen(buffer.data()));
}

void SystemWindowWin32::show() {
    // Now that the values are in, every one gets the room it needs (as far as the
    // monitor allows), and the window is centred with its new size.
    layout();
    // Only if centreOnScreen() was called before; otherwise the window stays where it is.
    if (centred_) centreOnScreen();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    for (std::size_t i = 0; i < panel::LabelCount; ++i) updateTip(static_cast<Label>(i));
}

void SystemWindowWin32::close() { unload(); }

// The one way to close, shared by close() and WM_CLOSE. The flag is set before onUnload() is
// called, so a close() from inside that handler returns at once and the event is reported a single
// time. The window is hidden and not destroyed, so its texts can still be read afterwards.
void SystemWindowWin32::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    KillTimer(window_, ClockTimer);
    ShowWindow(window_, SW_HIDE);
    events_.onUnload();
}

// Hands out the window's handle for use as a parent; the window still belongs to this object and
// is destroyed by its destructor.
NativeWindow SystemWindowWin32::dialogParent() { return NativeWindowOf(window_); }

}  // namespace tansaku
