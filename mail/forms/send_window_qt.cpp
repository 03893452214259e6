// SPDX-License-Identifier: MIT
#include "mail/forms/send_window_qt.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/window/native_window_qt.h"
#include "base/window/window_services.h"

namespace hikyaku {

namespace {

constexpr int px(int twips) { return twips / frmSendEmail::TwipsPerPixel; }

QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

// How long a shown window may stay inactive before onActivate is reported anyway.
constexpr int ActivationGraceMs = 250;

}  // namespace

frmSendEmail::frmSendEmail(SendWindowEvents& events, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      events_(events) {
    setObjectName(QStringLiteral("frmSendEmail"));
    setWindowTitle(QStringLiteral("メール送信"));
    setModal(true);
    // The host's event loop goes on when the send window closes, even in a host that
    // shows no window of its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(px(ClientWidthTwips), px(ClientHeightTwips));
    setSizeGripEnabled(false);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 60, 3615, 1005));

    lblTitle = new QLabel(Frame1);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    QRect title = twipsRect(1080, 240, 1500, 180);
    // 180 twips fit a 9-point font; a larger system font grows the label about its middle.
    const int textHeight = lblTitle->fontMetrics().height();
    if (textHeight > title.height()) {
        title.adjust(0, -(textHeight - title.height()) / 2, 0, 0);
        title.setHeight(textHeight);
    }
    lblTitle->setGeometry(title);

    ProgressBar1 = new QProgressBar(Frame1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twipsRect(180, 540, 3225, 270));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setTextFormat(Qt::PlainText);  // server replies are shown here
    StatusBar1->addWidget(StatusPanel1, 1);
    const int statusHeight = std::max(StatusBar1->sizeHint().height(), 20);
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);

    const QString captions[2] = {QStringLiteral("送信(&S)"), QStringLiteral("終了(&X)")};
    const QStyle::StandardPixmap icons[2] = {QStyle::SP_ArrowRight, QStyle::SP_DialogCloseButton};
    const QRect places[2] = {twipsRect(5130, 240, 735, 735), twipsRect(4320, 240, 735, 735)};
    for (int index = 0; index < 2; ++index) {
        auto* button = new QPushButton(style()->standardIcon(icons[index]), captions[index], this);
        // A control array: both carry the name, the index tells them apart.
        button->setObjectName(QStringLiteral("cmdButton"));
        button->setProperty("Index", index);
        button->setGeometry(places[index]);
        // Unseen buttons take neither focus nor Enter; only their access keys reach them.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] { events_.onButton(index); });
        cmdButton[static_cast<std::size_t>(index)] = button;
    }
}

frmSendEmail::~frmSendEmail() = default;

void frmSendEmail::runModal() {
    if (open_) return;
    open_ = true;
    activated_ = false;
    ++display_;
    events_.onLoad();
    if (!open_) return;  // the job closed the window while it loaded

    const int display = display_;
    QPointer<frmSendEmail> self(this);
    QTimer::singleShot(0, this, [this, display] {
        if (display != display_ || !open_) return;
        // The window frame is known only now that the window is shown: place it again.
        if (placed_) placeOnScreen();
        raise();
        activateWindow();
        QTimer::singleShot(ActivationGraceMs, this, [this, display] {
            if (display == display_) activateOnce();
        });
    });
    tansaku::ui::services().showModal(tansaku::NativeWindowOf(this));
    if (self && open_) unload(1);  // hidden by other means: the program closed it
}

void frmSendEmail::activateOnce() {
    if (!open_ || activated_ || !isVisible()) return;
    activated_ = true;
    events_.onActivate();
}

bool frmSendEmail::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && open_ && !activated_) {
        // Reported from the dialog's own loop, never from inside show().
        const int display = display_;
        QTimer::singleShot(0, this, [this, display] {
            if (display == display_) activateOnce();
        });
    }
    return QDialog::event(event);
}

void frmSendEmail::keyPressEvent(QKeyEvent* event) {
    // Access keys are shortcuts of the active window. A key that reaches this window
    // before the window system has made it active would be lost: press the button here.
    if (open_ && isVisible() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(event->key())));
        for (QPushButton* button : cmdButton) {
            if (QKeySequence::mnemonic(button->text()) == pressed) {
                event->accept();
                button->animateClick();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void frmSendEmail::closeEvent(QCloseEvent* event) {
    event->accept();
    unload(0);
}

// Escape is no way to close the send window: the close box and Alt+X are.
void frmSendEmail::reject() {}

void frmSendEmail::closeByProgram() { unload(1); }

void frmSendEmail::unload(int reason) {
    if (!open_ || unloading_) return;
    unloading_ = true;
    events_.onQueryUnload(reason);  // the close is never cancelled
    unloading_ = false;
    open_ = false;
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void frmSendEmail::placeOnScreen() {
    placed_ = true;
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize window = frameGeometry().size();
    const double top = area.height() * 0.85 / 2 - window.height() / 2.0;
    const double left = area.width() / 2.0 - window.width() / 2.0;
    move(area.left() + static_cast<int>(std::lround(left)),
         area.top() + static_cast<int>(std::lround(top)));
}

SendWindowQt::SendWindowQt(SendWindowEvents& events)
    : form_(std::make_unique<frmSendEmail>(events)) {}

SendWindowQt::~SendWindowQt() = default;

void SendWindowQt::setCaption(const std::u16string& caption) {
    form_->setWindowTitle(QString::fromStdU16String(caption));
}

void SendWindowQt::setTitleText(const std::u16string& text) {
    form_->lblTitle->setText(QString::fromStdU16String(text));
}

std::u16string SendWindowQt::titleText() const { return form_->lblTitle->text().toStdU16String(); }

void SendWindowQt::setProgress(int value) {
    form_->ProgressBar1->setValue(std::clamp(value, 0, 100));
}

int SendWindowQt::progress() const { return form_->ProgressBar1->value(); }

void SendWindowQt::setStatusText(const std::u16string& given) {
    const QString text = QString::fromStdU16String(given);
    // A multi-line server reply is shown on the one status line, whole in the tool-tip.
    statusText_ = text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    form_->StatusPanel1->setText(line.trimmed());
    // A tool-tip that looks like markup would be read as markup: it is given as rich text
    // made from the plain text, so that it always shows the text as it stands.
    QString tip = text;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (tip.endsWith(u'\n')) tip.chop(1);
    form_->StatusPanel1->setToolTip(
        line == text ? QString() : Qt::convertFromPlainText(tip, Qt::WhiteSpacePre));
}

std::u16string SendWindowQt::statusText() const { return statusText_.toStdU16String(); }

void SendWindowQt::placeOnScreen() { form_->placeOnScreen(); }

void SendWindowQt::showModal() { form_->runModal(); }

void SendWindowQt::close() { form_->closeByProgram(); }

bool SendWindowQt::isOpen() const { return form_->isOpen(); }

}  // namespace hikyaku
