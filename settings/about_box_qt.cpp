// SPDX-License-Identifier: MIT
#include "settings/about_box_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/window/native_window_qt.h"
#include "base/window/window_services.h"

namespace tansaku {

// Shows an about box as a Qt dialog and passes its clicks to an AboutBoxEvents object. AboutBoxQt
// writes the texts into the labels of a frmAbout, whose runModal first calls onLoad, then sizes,
// centres and shows the box. The flag open_ ties the steps together: runModal sets it, and Esc,
// the close box and close() clear it through unload. A label that acts as a link turns mouse and
// key input into one clicked signal.
LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // A plain QLabel takes no focus; with TabFocus the keyboard can reach the link, so
    // keyPressEvent gets its keys.
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setForegroundRole(QPalette::Link);
}

// Qt sends the release to the widget that got the press, even when the pointer has moved off it.
// The rect test therefore lets the user cancel a click by dragging away before letting go.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// The handled keys are accepted so that they stop here; passed on, Return would reach the dialog
// and press its default button, OK. Other keys take QLabel's usual path.
void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Modal to the window it opens from (and that window's own owners), not to the whole
    // program: the help window, opened from here, stays usable while this is up.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    // Makes a label owned by the dialog. Plain text keeps Qt from reading characters such as < in
    // a text as markup.
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };

    picIcon = label("picIcon");
    // Three sources in turn: the application's window icon, the desktop theme's about icon, then
    // the style's information icon.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        icon = QIcon::fromTheme(QStringLiteral("help-about"),
                                style()->standardIcon(QStyle::SP_MessageBoxInformation));
    }
    picIcon->setPixmap(icon.pixmap(48, 48));
    picIcon->setFixedSize(48, 48);
    picIcon->setAlignment(Qt::AlignCenter);

    lblTitle = label("lblTitle");
    QFont titleFont = lblTitle->font();
    // Scales the platform's own size instead of fixing one: a 10 point font gives a 16 point
    // title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    lblVersion = label("lblVersion");
    lblLegalNotice = label("lblLegalNotice");
    lblLegalNotice->setWordWrap(true);
    lblURL = new LinkLabel(this);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblDisclaimer = label("lblDisclaimer");  // one line: the figure and its unit stay together

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("ｼｽﾃﾑ情報(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Push buttons in a QDialog are auto-default, so this one would take over Enter on getting the
    // focus. Switched off, Enter stays with OK.
    cmdSysInfo->setAutoDefault(false);
    // Both buttons get the width of the wider one plus 12 pixels, so they line up in their column.
    const int buttonWidth =
        std::max(cmdOK->sizeHint().width(), cmdSysInfo->sizeHint().width()) + 12;
    cmdOK->setFixedWidth(buttonWidth);
    cmdSysInfo->setFixedWidth(buttonWidth);

    // The three handlers read events_ when the click comes, so setEvents may follow construction;
    // with no listener a click does nothing. None of them closes the box itself.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (events_) events_->onOk();
    });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] {
        if (events_) events_->onSysInfo();
    });
    connect(lblURL, &LinkLabel::clicked, this, [this] {
        if (events_) events_->onUrlClick();
    });

    // Icon beside the texts; under a line, the memory line beside the two buttons.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblLegalNotice);
    texts->addWidget(lblURL);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    bottom->addWidget(lblDisclaimer, 1, Qt::AlignTop);
    bottom->addLayout(buttons);

    // Given the dialog as parent, this becomes its main layout, the one fitToTexts measures. The
    // upper part has the stretch and takes spare height, so the line and buttons stay at the
    // bottom.
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(16, 16, 16, 12);
    all->addLayout(top, 1);
    all->addWidget(line);
    all->addLayout(bottom);
}

frmAbout::~frmAbout() = default;

// Returns once the box is closed. A call while it is already open does nothing.
void frmAbout::runModal() {
    if (open_) return;
    open_ = true;
    if (events_) events_->onLoad();
    // onLoad may have closed the box through unload; it is then not shown at all.
    if (!open_) return;
    fitToTexts();
    centreOnScreen();
    // The dialog may be deleted while showModal runs. The guarded pointer then turns null, and
    // open_ is left untouched afterwards.
    QPointer<frmAbout> self(this);
    QTimer::singleShot(0, this, [self] {
        // The frame is known once the box is shown: centre it again with it.
        if (self && self->isVisible()) self->centreOnScreen();
    });
    cmdOK->setFocus(Qt::OtherFocusReason);
    ui::services().showModal(NativeWindowOf(this));
    if (self) open_ = false;
}

void frmAbout::fitToTexts() {
    // The size the texts ask for (not adjustSize, which holds a window to two thirds of
    // the screen and would cut a long line), and at least the proportions of the classic
    // about box, 5730 × 3855 twips. Fixed from then on: the box is not resized.
    layout()->activate();
    // Each dimension takes the larger value: at 15 twips per pixel the minimum is 382 × 257, so a
    // hint of 420 × 200 gives 420 × 257.
    QSize size = layout()->totalSizeHint().expandedTo(QSize(382, 257));
    // The legal notice wraps, so the height needed depends on the width just chosen and has to be
    // asked for after it.
    if (layout()->hasHeightForWidth()) {
        size.setHeight(std::max(size.height(), layout()->totalHeightForWidth(size.width())));
    }
    setFixedSize(size);
}

void frmAbout::centreOnScreen() {
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The whole screen counts, taskbar included, and its offset is added for a second monitor. On
    // a 1920 × 1080 screen at 0,0 a box of 400 × 300 lands at 760,390.
    const QRect area = screen->geometry();
    const QSize box = frameGeometry().size();
    move(area.left() + area.width() / 2 - box.width() / 2,
         area.top() + area.height() / 2 - box.height() / 2);
}

// The common way out for the close box, Esc and close(). The flag is cleared before done(), so a
// call that comes back in meanwhile returns at once. During onLoad the box is not visible yet, and
// clearing the flag is enough to stop runModal.
void frmAbout::unload() {
    if (!open_) return;
    open_ = false;
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void frmAbout::closeEvent(QCloseEvent* event) {
    event->accept();
    unload();
}

// Replaces QDialog's own handling of Esc, so that open_ is cleared along with the closing.
void frmAbout::reject() { unload(); }

AboutBoxQt::AboutBoxQt(QWidget* parent) : form_(std::make_unique<frmAbout>(parent)) {}

AboutBoxQt::~AboutBoxQt() = default;

// The setters write straight to the form. The size is taken after onLoad and then fixed, so texts
// set by the end of onLoad are the ones the box is fitted to.
void AboutBoxQt::setCaption(const std::u16string& caption) {
    form_->setWindowTitle(QString::fromStdU16String(caption));
}
void AboutBoxQt::setTitle(const std::u16string& text) {
    form_->lblTitle->setText(QString::fromStdU16String(text));
}
void AboutBoxQt::setVersion(const std::u16string& text) {
    form_->lblVersion->setText(QString::fromStdU16String(text));
}
void AboutBoxQt::setLegalNotice(const std::u16string& text) {
    form_->lblLegalNotice->setText(QString::fromStdU16String(text));
}
void AboutBoxQt::setMemoryLine(const std::u16string& text) {
    form_->lblDisclaimer->setText(QString::fromStdU16String(text));
}
void AboutBoxQt::setUrl(const std::u16string& text) {
    form_->lblURL->setText(QString::fromStdU16String(text));
    form_->lblURL->setToolTip(QString::fromStdU16String(text));
    // No web page yet: no link to click or to reach with Tab.
    form_->lblURL->setVisible(!text.empty());
}
void AboutBoxQt::close() { form_->unload(); }

}  // namespace tansaku
