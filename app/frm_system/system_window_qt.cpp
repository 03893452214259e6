// SPDX-License-Identifier: MIT
#include "app/frm_system/system_window_qt.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/frm_system/picture_icons.h"
#include "app/panel/panel_items.h"
#include "base/window/native_window_qt.h"
#include "app/start_up/app_font.h"
#include "settings/settings_file.h"

namespace tansaku {

using panel::Label;

namespace {

// Builds the Qt widgets of the main window and connects them to the logic. frmSystem creates the
// menu, the panel, the mail boxes and the status bar and turns user actions into calls on
// SystemWindowEvents; SystemWindowQt owns that form and carries the logic's calls over to its
// widgets. Value labels and mail boxes sit in arrays indexed by enum value, which the constructor
// fills and the accessors read. The values are expected before show, which sizes the window to
// them; after that a resize of the scroll area leads to fitPanel, which chooses between one and
// two columns.
QString q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The enum value itself is the array index, so the enumerators must stay within the bounds of
// values and mailBoxes.
std::size_t at(Label label) { return static_cast<std::size_t>(label); }
std::size_t at(MailField field) { return static_cast<std::size_t>(field); }

// The smallest client area, in pixels at 96 dpi.
constexpr int MinimumWidth = 671;
// Both minimums serve as a floor for the size the constructor gives the window; a larger size hint
// wins.
constexpr int MinimumHeight = 500;

}  // namespace

// --- ValueLabel ---------------------------------------------------------------------------

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Selectable by the mouse from the moment it comes over the label (event()).
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
}

void ValueLabel::setFullText(const QString& text) {
    full_ = text;
    // The size hints follow full_, so the layout has to hear of the change. It may leave the width
    // as it is and send no resize event, hence the direct fit() after it.
    updateGeometry();
    fit();
}

void ValueLabel::setFixedToolTip(const QString& tip) {
    fixedTip_ = tip;
    fit();
}

// Measures the full text and not the one on display, so a shortened label goes on asking for the
// width it really needs. panelSize builds on this through the frames' hints.
QSize ValueLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(full_) + 2 * margin() + 2, metrics.height());
}

QSize ValueLabel::minimumSizeHint() const {
    // Room for a few characters before eliding; an empty label takes none.
    const QFontMetrics metrics(font());
    // The smaller of the two widths counts: a value narrower than "MMMM" asks for its own width, a
    // longer one for that of four letters.
    const int few = std::min(metrics.horizontalAdvance(QStringLiteral("MMMM")),
                             metrics.horizontalAdvance(full_));
    return QSize(few, metrics.height());
}

bool ValueLabel::event(QEvent* event) {
    // A selectable label keeps a text document of its own, which it lays out in its first
    // paint and then paints once more: for some fifty values that is milliseconds of the
    // window's start. So a value turns selectable only when the mouse comes over it (or
    // presses or asks for the menu there, where no move came first); it looks the same
    // either way, pixel for pixel.
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            if (!(textInteractionFlags() & Qt::TextSelectableByMouse))
                setTextInteractionFlags(Qt::TextSelectableByMouse);
            break;
        default:
            break;
    }
    return QLabel::event(event);
}

void ValueLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ValueLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font changes the text's width without necessarily resizing the label, so the hint and
    // the shortened text are worked out again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        fit();
    }
}

void ValueLabel::copyFullText() const { QGuiApplication::clipboard()->setText(full_); }

void ValueLabel::contextMenuEvent(QContextMenuEvent* event) {
    // A shortened value would copy its shortened form: offer the whole one instead.
    if (!elided_) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("コピー(&C)")), &QAction::triggered, this,
            &ValueLabel::copyFullText);
    menu.exec(event->globalPos());
}

void ValueLabel::fit() {
    const QFontMetrics metrics(font());
    // The margin is taken off both sides. In a very narrow label the result can be negative, which
    // is why it is raised to 0 below.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = metrics.elidedText(full_, Qt::ElideRight, std::max(room, 0));
    elided_ = shown != full_;
    if (text() != shown) setText(shown);
    QString tip = fixedTip_;
    // The full value joins the tip only while it is shortened: a fixed tip "A" and a value "B"
    // give "A", a line break and "B". Once the value fits, the tip is just "A" again.
    if (elided_) tip = tip.isEmpty() ? full_ : tip + u'\n' + full_;
    if (toolTip() != tip) setToolTip(tip);
}

// --- MailTextBox --------------------------------------------------------------------------

MailTextBox::MailTextBox(SystemWindowEvents& events, MailField field, QWidget* parent)
    : QLineEdit(parent), events_(events), field_(field) {
    // Room for far more than the 65,000 characters a focus selects.
    setMaxLength(MailFieldLength);
}

void MailTextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back from a context menu or from another window is no move into the box:
    // the user's own selection stays.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (event->reason() == Qt::MouseFocusReason) {
        // The click that gave the focus goes on to place the cursor; select after it.
        QTimer::singleShot(0, this, [this] {
            // The call runs on a later turn of the event loop, when the focus may already have
            // moved on.
            if (hasFocus()) events_.onMailFieldFocus(field_);
        });
    } else {
        events_.onMailFieldFocus(field_);
    }
}

// --- frmSystem ----------------------------------------------------------------------

frmSystem::frmSystem(SystemWindowEvents& events) : events_(events) {
    setObjectName(QStringLiteral("frmSystem"));
    setAttribute(Qt::WA_QuitOnClose, false);  // the logic ends the program

    // Menu ------------------------------------------------------------------------------
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The position in this array is the number onMenuItem receives. The "-" holds place 1 for the
    // separator, so the other items keep 0, 2 and 3.
    const QString items[4] = {QStringLiteral("終了(&X)"), QStringLiteral("-"),
                              QStringLiteral("ﾍﾙﾌﾟ(&H)..."), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)...")};
    for (int index = 0; index < 4; ++index) {
        QAction* item = index == 1 ? mnuFile->addSeparator() : mnuFile->addAction(items[index]);
        item->setObjectName(QStringLiteral("mnuFileItem"));
        item->setProperty("Index", index);
        if (index != 1)
            connect(item, &QAction::triggered, this, [this, index] { events_.onMenuItem(index); });
    }

    // Frames ----------------------------------------------------------------------------
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("PanelScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Resizes of the scroll area reach fitPanel through eventFilter.
    scroll_->installEventFilter(this);
    auto* central = new QWidget(scroll_);
    central->setObjectName(QStringLiteral("Panel"));
    panel_ = central;
    setCentralWidget(scroll_);
    // Runs on across all the frames, so a caption's Index depends on the order in which the frames
    // are built below; building them in another order renumbers the captions.
    int captionIndex = 0;
    auto caption = [&captionIndex](const QString& text, QWidget* parent) {
        auto* title = new QLabel(text, parent);
        title->setObjectName(QStringLiteral("lblTitle"));
        title->setProperty("Index", captionIndex++);
        title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return title;
    };
    auto frame = [this, central](std::u16string_view name, std::u16string_view title) {
        auto* box = new QGroupBox(q(std::u16string(title)), central);
        box->setObjectName(q(std::u16string(name)));
        return box;
    };
    auto value = [this](const panel::PanelItem& item, QWidget* parent) {
        auto* v = new ValueLabel(parent);
        v->setObjectName(q(std::u16string(item.name)));
        if (!item.toolTip.empty()) v->setFixedToolTip(q(std::u16string(item.toolTip)));
        // setLabel and label() go through this array, so each Label they are called with needs an
        // item in the panel table.
        values[at(item.label)] = v;
        return v;
    };
    // A grid of caption | value [| caption | value] rows.
    auto grid = [](QGroupBox* box) {
        auto* g = new QGridLayout(box);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(3);
        // Extra room goes to the first value column; a second value keeps its own width.
        g->setColumnStretch(1, 1);
        return g;
    };
    // One frame of values, its items placed by their cells (panel_items.h).
    auto valueFrame = [&](const panel::PanelFrame& info) {
        QGroupBox* box = frame(info.objectName, info.title);
        QGridLayout* g = grid(box);
        const std::span<const panel::PanelItem> items = panel::PanelItems();
        auto beside = [&](std::size_t i) {
            // The bounds check comes first, so looking one past the last item simply ends the run.
            return i < items.size() && items[i].frame == info.frame &&
                   items[i].cell == panel::Cell::Beside;
        };
        int row = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const panel::PanelItem& item = items[i];
            // Beside items were already placed together with the item before them, so they are
            // passed over here.
            if (item.frame != info.frame || item.cell == panel::Cell::Beside) continue;
            // Captions go into column 0 or 2 and values into the column after. A Row value spans
            // columns 1 to 3, the width of a Left value, a second caption and a Right value.
            const int column = item.cell == panel::Cell::Right ? 2 : 0;
            const int span = item.cell == panel::Cell::Row ? 3 : 1;
            g->addWidget(caption(q(std::u16string(item.WindowCaption())), box), row, column);
            if (beside(i + 1)) {
                // The values that share this cell, side by side.
                auto* cell = new QHBoxLayout;
                cell->setSpacing(6);
                cell->addWidget(value(item, box), item.stretch);
                for (std::size_t j = i + 1; beside(j); ++j)
                    cell->addWidget(value(items[j], box), items[j].stretch);
                g->addLayout(cell, row, column + 1, 1, span);
            } else {
                g->addWidget(value(item, box), row, column + 1, 1, span);
            }
            // A Left item keeps its row open for the Right item that follows. For Left, Right, Row
            // the rows are 0, 0 and 1, and `row` ends at 2.
            if (item.cell != panel::Cell::Left) ++row;
        }
        // The empty row after the last one takes the spare height, so the values stay together at
        // the top.
        g->setRowStretch(row, 1);
        return box;
    };

    // The frames are taken by their position in PanelFrames, so the order of that table is part of
    // this layout: 0, 1 and 2 become Frame2, Frame4 and Frame3.
    QGroupBox* Frame2 = valueFrame(panel::PanelFrames()[0]);

    QGroupBox* Frame1 = frame(panel::DriveFrame.objectName, panel::DriveFrame.title);
    {
        auto* layout = new QVBoxLayout(Frame1);
        txtDrive = new QPlainTextEdit(Frame1);
        txtDrive->setObjectName(QStringLiteral("txtDrive"));
        txtDrive->setReadOnly(true);
        txtDrive->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The drive lines line their values up in one column: a fixed-pitch font keeps it.
        txtDrive->setFont(JapaneseFixedFont());
        layout->addWidget(txtDrive);
    }

    QGroupBox* Frame4 = valueFrame(panel::PanelFrames()[1]);
    QGroupBox* Frame3 = valueFrame(panel::PanelFrames()[2]);

    QGroupBox* Frame5 = frame(u"Frame5", u"メール送信");
    {
        QGridLayout* g = grid(Frame5);
        auto box = [&](MailField field, const char* name, const QString& tip) {
            auto* b = new MailTextBox(events_, field, Frame5);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(tip);
            // The accessors of SystemWindowQt find the box through this array, so each MailField
            // needs its call below.
            mailBoxes[at(field)] = b;
            return b;
        };
        MailTextBox* server = box(MailField::SmtpServer, "txtSmtpServer",
                                  QStringLiteral("SMTPサーバー名もしくはIPアドレスを指定します"));
        MailTextBox* port = box(MailField::SmtpPort, "txtSmtpPort",
                                QStringLiteral("SMTPサーバーポート番号を指定します"));
        MailTextBox* to =
            box(MailField::SmtpTo, "txtSmtpTo",
                QStringLiteral("複数の宛先を指定する場合はセミコロン（;）で区切ります"));
        MailTextBox* from = box(MailField::SmtpFrom, "txtSmtpFrom",
                                QStringLiteral("送信者メールアドレスを指定します"));
        MailTextBox* subject = box(MailField::SmtpSubject, "txtSmtpSubject",
                                   QStringLiteral("メールの件名を指定します"));
        // Room for six digits, one more than the highest port, 65535, takes; the 12 pixels are for
        // the box's frame and padding.
        port->setFixedWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);

        g->addWidget(caption(QStringLiteral("SMTPサーバー："), Frame5), 0, 0);
        g->addWidget(server, 0, 1);
        g->addWidget(caption(QStringLiteral("ポート："), Frame5), 0, 2);
        g->addWidget(port, 0, 3);
        g->addWidget(caption(QStringLiteral("宛先："), Frame5), 1, 0);
        g->addWidget(to, 1, 1);
        g->addWidget(caption(QStringLiteral("送信者："), Frame5), 2, 0);
        g->addWidget(from, 2, 1);
        g->addWidget(caption(QStringLiteral("件名："), Frame5), 3, 0);
        g->addWidget(subject, 3, 1);

        // The two picture buttons, side by side at the lower right, under "ポート：".
        auto* settings = new QToolButton(Frame5);
        settings->setIcon(MailSettingsIcon());
        settings->setToolTip(QStringLiteral("「メール送信」情報を編集します"));
        settings->setAccessibleName(QStringLiteral("メール送信設定"));
        auto* send = new QToolButton(Frame5);
        send->setIcon(SendMailIcon());
        send->setText(QStringLiteral("送信(&S)"));
        send->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        send->setToolTip(QStringLiteral("PC情報をメールで送信します"));
        // Follows the font: a height of 15 gives a send icon of 30 pixels and a settings icon of
        // 20.
        const int icon = fontMetrics().height() * 2;
        send->setIconSize(QSize(icon, icon));
        settings->setIconSize(QSize(icon * 2 / 3, icon * 2 / 3));
        // This order fixes the numbers for onButton, 0 for send and 1 for settings. It differs
        // from the order on screen, where settings stands to the left.
        cmdButton = {send, settings};
        for (int index = 0; index < 2; ++index) {
            QToolButton* b = cmdButton[static_cast<std::size_t>(index)];
            b->setObjectName(QStringLiteral("cmdButton"));
            b->setProperty("Index", index);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setAutoRaise(false);
            connect(b, &QToolButton::clicked, this, [this, index] { events_.onButton(index); });
        }
        // Read only after the icon, text and style are set, as the hint depends on them. A hint of
        // 48 by 60 makes a send button of 60 by 60 and a settings button of 36 by 36.
        const int sendSide = std::max(send->sizeHint().width(), send->sizeHint().height());
        send->setFixedSize(sendSide, sendSide);
        settings->setFixedSize(sendSide * 3 / 5, sendSide * 3 / 5);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        buttons->addStretch(1);
        buttons->addWidget(settings, 0, Qt::AlignBottom);
        buttons->addWidget(send, 0, Qt::AlignBottom);
        // Starts in row 1, column 2 and covers three rows and two columns, the area beside the
        // address and subject boxes.
        g->addLayout(buttons, 1, 2, 3, 2, Qt::AlignRight | Qt::AlignBottom);

        // Each call puts its second widget right after its first, so the chain has to be built
        // from front to back.
        setTabOrder(server, port);
        setTabOrder(port, to);
        setTabOrder(to, from);
        setTabOrder(from, subject);
        setTabOrder(subject, send);
        setTabOrder(send, settings);
    }

    panelLayout_ = new QGridLayout(central);
    panelLayout_->setContentsMargins(6, 6, 6, 6);
    panelLayout_->setSpacing(6);
    auto* right = new QWidget(central);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(6);
    rightLayout->addWidget(Frame3);
    rightLayout->addWidget(Frame5);
    // arrange and panelSize rely on this order: in two columns the even positions form the left
    // column and the odd ones the right.
    blocks_ = {Frame2, Frame1, Frame4, right};
    arrange(false);
    // Comes after the panel has its layout, because QScrollArea needs the layout in place to show
    // the widget.
    scroll_->setWidget(central);

    // Status bar: messages, date, time ------------------------------------------------------
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setTextFormat(Qt::PlainText);
    StatusPanel2 = new QLabel(StatusBar1);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusPanel3 = new QLabel(StatusBar1);
    StatusPanel3->setObjectName(QStringLiteral("StatusPanel3"));
    for (QLabel* panel : {StatusPanel2, StatusPanel3}) {
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    const QFontMetrics metrics(font());
    StatusPanel2->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    StatusPanel3->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 16);
    StatusBar1->addWidget(StatusPanel1, 1);
    StatusBar1->addPermanentWidget(StatusPanel2);
    StatusBar1->addPermanentWidget(StatusPanel3);
    clock_ = new QTimer(this);
    clock_->setTimerType(Qt::PreciseTimer);
    connect(clock_, &QTimer::timeout, this, &frmSystem::tick);
    // Fills in the date and time at once and starts the timer, which nothing else does.
    tick();

    // The values are not in yet, so this is only a first size; SystemWindowQt::show enlarges it.
    resize(std::max(sizeHint().width(), MinimumWidth),
           std::max(sizeHint().height(), MinimumHeight));
}

frmSystem::~frmSystem() = default;

void frmSystem::arrange(bool oneColumn) {
    oneColumn_ = oneColumn;
    // Takes the blocks out of the grid without deleting or hiding them; they are added again
    // below.
    for (QWidget* block : blocks_) panelLayout_->removeWidget(block);
    // Clears the old stretch factors first. Without this, going from one column back to two would
    // leave the empty rows 2 and 3 taking a share of the height.
    for (int line = 0; line < 4; ++line) panelLayout_->setRowStretch(line, 0);
    for (int i = 0; i < 4; ++i) {
        // Two columns: system | drives over network | start-up and mail. One: in that order.
        const int row = oneColumn ? i : i / 2;
        const int column = oneColumn ? 0 : i % 2;
        panelLayout_->addWidget(blocks_[static_cast<std::size_t>(i)], row, column);
        panelLayout_->setRowStretch(row, 1);
    }
    panelLayout_->invalidate();
}

// The panel's size with every frame at its full size, from the frames themselves: the
// grid's own hint lags behind a change of arrangement.
QSize frmSystem::panelSize(bool oneColumn) const {
    std::array<QSize, 4> hint;
    for (std::size_t i = 0; i < 4; ++i) hint[i] = blocks_[i]->sizeHint();
    const QMargins margins = panelLayout_->contentsMargins();
    const int gap = panelLayout_->spacing();
    QSize size;
    if (oneColumn) {
        for (const QSize& h : hint) {
            size.setWidth(std::max(size.width(), h.width()));
            size.setHeight(size.height() + h.height());
        }
        // Four frames have three gaps between them: four heights of 100 with a gap of 6 make 418,
        // and margins of 6 above and below bring that to 430.
        size.rheight() += 3 * gap;
    } else {
        // A column is as wide as its wider frame and a row as high as its higher one. Widths of
        // 300 and 350 on the left, 400 and 380 on the right and a gap of 6 make 756 before the
        // margins.
        size = QSize(std::max(hint[0].width(), hint[2].width()) + gap +
                         std::max(hint[1].width(), hint[3].width()),
                     std::max(hint[0].height(), hint[1].height()) + gap +
                         std::max(hint[2].height(), hint[3].height()));
    }
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize frmSystem::twoColumnSize() const { return panelSize(false); }

QSize frmSystem::chrome() {
    // Brings the scroll area's geometry up to date first; the difference is then what the menu bar
    // and the status bar take from the window.
    layout()->activate();
    return size() - scroll_->maximumViewportSize();
}

void frmSystem::fitPanel() {
    // arrange and setMinimumSize can resize the scroll area and so lead back here through
    // eventFilter; the flag ends that inner call.
    if (fitting_) return;
    fitting_ = true;
    // The size without scroll bars, whether or not they are showing, so that a bar coming or going
    // does not itself change the outcome.
    const QSize room = scroll_->maximumViewportSize();
    const QSize two = twoColumnSize();
    // A vertical scroll bar takes its width from the room when two columns are too tall.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a room of 800 by 500, two columns of 790 by 600 and a bar of 16, the width left is 784.
    // One column is chosen although 790 would fit into 800.
    const int width = room.width() - (two.height() > room.height() ? bar : 0);
    const bool one = two.width() > width;
    if (one != oneColumn_) arrange(one);
    // Never less than every value needs: the panel scrolls instead of eliding.
    panel_->setMinimumSize(panelSize(one));
    fitting_ = false;
}

namespace {

// Counts the queued calls and layout requests delivered while it is installed.
class DeliveryCount final : public QObject {
  public:
    int delivered = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::MetaCall)
            ++delivered;
        return false;
    }
};

}  // namespace

void frmSystem::settleLayouts() {
    // A scroll area shows or hides its bars in a call Qt queues when a bar's range changes,
    // and showing or hiding one asks its parents to lay out again, one level per posted
    // event; each delivery of posted events takes only those posted before it began. Left
    // to the event loop, part of that comes after the first paint, which then lays the
    // panel out and paints it a second time (the same picture). Run them here, pass after
    // pass, until a pass finds none.
    const QList<QAbstractScrollArea*> areas = findChildren<QAbstractScrollArea*>();
    DeliveryCount count;
    qApp->installEventFilter(&count);
    for (int pass = 0; pass < 16; ++pass) {
        count.delivered = 0;
        for (QAbstractScrollArea* area : areas)
            QCoreApplication::sendPostedEvents(area, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (count.delivered == 0) break;
    }
    qApp->removeEventFilter(&count);
}

bool frmSystem::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on below, so the scroll area also handles its own resize.
    if (watched == scroll_ && event->type() == QEvent::Resize) fitPanel();
    return QMainWindow::eventFilter(watched, event);
}

// Restarts the timer with a new interval on each call: at 250 ms past a second it waits 755 ms and
// fires about 5 ms into the next one.
void frmSystem::tick() {
    const QDateTime now = QDateTime::currentDateTime();
    StatusPanel2->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    StatusPanel3->setText(now.toString(QStringLiteral("H:mm:ss")));
    // Next tick just after the next full second, so the seconds never skip or stall.
    clock_->start(1000 - now.time().msec() + 5);
}

void frmSystem::centreOnScreen() {
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Leaves out desktop panels and docks. On an area 1920 wide that starts at 0, a window of 800
    // goes to 960 - 400 = 560.
    const QRect area = screen->availableGeometry();
    const QSize window = frameGeometry().size();
    move(area.left() + area.width() / 2 - window.width() / 2,
         area.top() + area.height() / 2 - window.height() / 2);
}

void frmSystem::closeEvent(QCloseEvent* event) {
    event->accept();
    // A form can be closed more than once; onUnload is raised for the first close only.
    if (unloaded_) return;
    unloaded_ = true;
    events_.onUnload();
}

// --- SystemWindowQt -----------------------------------------------------------------------

SystemWindowQt::SystemWindowQt(SystemWindowEvents& events)
    : form_(std::make_unique<frmSystem>(events)) {}

SystemWindowQt::~SystemWindowQt() = default;

void SystemWindowQt::setCaption(const std::u16string& caption) {
    form_->setWindowTitle(q(caption));
}

void SystemWindowQt::centreOnScreen() {
    // Remembered for show, which centres again after it has changed the size and once the window
    // frame exists.
    centred_ = true;
    form_->centreOnScreen();
}

void SystemWindowQt::setLabel(Label label, const std::u16string& text) {
    ValueLabel* value = form_->values[at(label)];
    value->setFullText(q(text));
    // The first of two values in one cell takes no room while it is empty, so the second
    // starts under the other rows' values.
    if (panel::ItemOf(label).collapsesWhenEmpty) value->setVisible(!text.empty());
}

std::u16string SystemWindowQt::label(Label label) const {
    // Returns the full text and not the shortened one on display, so the width of the window has
    // no effect on the report.
    return form_->values[at(label)]->fullText().toStdU16String();
}

void SystemWindowQt::setDriveText(const std::u16string& text) {
    // Has to be set together with the visible text: driveText reads only this property.
    form_->txtDrive->setProperty("fullText", q(text));
    form_->txtDrive->setPlainText(q(text));
}

std::u16string SystemWindowQt::driveText() const {
    // The box shows lines; the text it was given, CR LF line ends included, is the report's.
    return form_->txtDrive->property("fullText").toString().toStdU16String();
}

void SystemWindowQt::setMailField(MailField field, const std::u16string& text) {
    form_->mailBoxes[at(field)]->setText(q(text));
}

std::u16string SystemWindowQt::mailField(MailField field) const {
    return form_->mailBoxes[at(field)]->text().toStdU16String();
}

void SystemWindowQt::selectMailField(MailField field, int start, int length) {
    MailTextBox* box = form_->mailBoxes[at(field)];
    const int size = static_cast<int>(box->text().size());
    // The start is clamped first, so size - start below can't be negative. For 12 characters,
    // start 0 and length 65,000 select all 12, while start 20 becomes 12 with length 0.
    start = std::clamp(start, 0, size);
    box->setSelection(start, std::clamp(length, 0, size - start));
}

void SystemWindowQt::setStatusText(const std::u16string& text) {
    form_->StatusPanel1->setText(q(text));
}

std::u16string SystemWindowQt::statusText() const {
    return form_->StatusPanel1->text().toStdU16String();
}

void SystemWindowQt::show() {
    // Now that the values are in, grow the window until every one is readable in full in
    // two columns, as far as the screen allows; on a smaller screen the frames go one
    // under the other and the panel scrolls (fitPanel).
    QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
    // Nested layouts keep the sizes they had before the values came: recompute them all.
    for (QLayout* layout : form_->findChildren<QLayout*>()) layout->invalidate();
    for (QWidget* frame : form_->findChildren<QGroupBox*>()) frame->updateGeometry();
    const QSize two = form_->twoColumnSize();
    QSize wanted = (two + form_->chrome()).expandedTo(form_->size());
    if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.95);
    if (wanted != form_->size()) {
        form_->resize(wanted);
        if (centred_) form_->centreOnScreen();
    }
    form_->fitPanel();
    form_->show();
    form_->settleLayouts();
    // The window frame is known only once the window is shown: centre it again with it.
    if (centred_) {
        QTimer::singleShot(0, form_.get(), [form = form_.get()] { form->centreOnScreen(); });
    }
}

// Goes through closeEvent, so closing from the menu ends in onUnload just as closing by the window
// frame does.
void SystemWindowQt::close() { form_->close(); }

NativeWindow SystemWindowQt::dialogParent() { return NativeWindowOf(form_.get()); }

}  // namespace tansaku
