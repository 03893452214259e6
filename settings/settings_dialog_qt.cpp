// SPDX-License-Identifier: MIT
#include "settings/settings_dialog_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "base/window/native_window_qt.h"
#include "base/window/window_services.h"

namespace tansaku {

namespace {

// A focused box selects at most this many characters of its text.
constexpr int SelectAllLimit = 65000;

// The height of a line of the layout's 9-point font, in twips (the labels' height).
constexpr int LayoutLineTwips = 180;

}  // namespace

frmSetting::frmSetting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSetting"));
    // Modal to the window it opens from (and that window's own owners), not to the whole
    // program: the help window, opened from here, stays usable while this is up.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setSizeGripEnabled(false);

    // One twip is 1/1440 inch at the screen's logical resolution (15 twips a pixel at
    // 96 dpi). The layout's texts are one 9-point line high: when this desktop's font is
    // taller, the whole layout grows with it so that no text is cut.
    const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    pixelsPerTwip_ = std::max(dpi / 1440.0, fontMetrics().height() / double(LayoutLineTwips));
    setFixedSize(px(ClientWidthTwips), px(DialogHeightTwips));

    auto makeLabel = [this](QWidget* owner, const char* name, const QString& caption, QRect place) {
        auto* label = new QLabel(caption, owner);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        // The layout's widths fit its own font; a wider one keeps the whole caption (the
        // captions stand well clear of the text boxes).
        place.setWidth(std::max(place.width(), label->sizeHint().width()));
        label->setGeometry(place);
        return label;
    };
    auto makeField = [this](QWidget* owner, const char* name, const QString& tip, QRect place) {
        auto* edit = new QLineEdit(owner);
        edit->setObjectName(QLatin1String(name));
        edit->setToolTip(tip);
        edit->setMaxLength(MailFieldLength);
        edit->setGeometry(place);
        edit->installEventFilter(this);
        return edit;
    };

    lblWindow = makeLabel(this, "lblWindow", QStringLiteral("メール送信設定画面"),
                          twipsRect(90, 90, 1575, 180, true));

    frameSmtp = new QGroupBox(QStringLiteral("SMTP情報"), this);
    frameSmtp->setObjectName(QStringLiteral("frameSmtp"));
    frameSmtp->setGeometry(twipsRect(90, 360, 4455, 855));
    lblSmtpServer = makeLabel(frameSmtp, "lblSmtpServer", QStringLiteral("サーバ："),
                              twipsRect(120, 270, 630, 180, true));
    txtSmtpServer = makeField(frameSmtp, "txtSmtpServer",
                              QStringLiteral("SMTPサーバ名 or SMTPサーバIPアドレスを指定します"),
                              twipsRect(1500, 210, 2835, 240, true));
    lblSmtpPort = makeLabel(frameSmtp, "lblSmtpPort", QStringLiteral("ポート："),
                            twipsRect(120, 480, 555, 180, true));
    txtSmtpPort =
        makeField(frameSmtp, "txtSmtpPort", QStringLiteral("SMTPサーバのポート番号を指定します"),
                  twipsRect(1500, 480, 2835, 240, true));

    frameEmail = new QGroupBox(QStringLiteral("メール情報"), this);
    frameEmail->setObjectName(QStringLiteral("frameEmail"));
    frameEmail->setGeometry(twipsRect(90, 1320, 4485, 1155));
    lblTo = makeLabel(frameEmail, "lblTo", QStringLiteral("宛先アドレス："),
                      twipsRect(120, 270, 1050, 180, true));
    txtTo = makeField(frameEmail, "txtTo",
                      QStringLiteral("宛先メールアドレスを指定します。複数の宛先を指定する場合は"
                                     "セミコロン（;）で区切ります。"),
                      twipsRect(1500, 240, 2835, 240, true));
    lblFrom = makeLabel(frameEmail, "lblFrom", QStringLiteral("送信者アドレス："),
                        twipsRect(120, 540, 1230, 180, true));
    txtFrom = makeField(frameEmail, "txtFrom", QStringLiteral("送信者メールアドレスを指定します"),
                        twipsRect(1500, 510, 2835, 240, true));
    lblSubject = makeLabel(frameEmail, "lblSubject", QStringLiteral("件名："),
                           twipsRect(120, 810, 450, 180, true));
    txtSubject = makeField(frameEmail, "txtSubject", QStringLiteral("メールの件名を指定します"),
                           twipsRect(1500, 780, 2835, 240, true));

    struct ButtonLayout {
        QString caption;
        QString tip;
        QRect place;
    };
    const ButtonLayout buttons[3] = {
        {QStringLiteral("保存(&S)"), QStringLiteral("設定を保存"), twipsRect(4680, 1590, 990, 405)},
        {QStringLiteral("ｷｬﾝｾﾙ(&C)"), QStringLiteral("キャンセル"),
         twipsRect(4680, 2070, 990, 405)},
        {QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"), QStringLiteral("バージョン情報を表示"),
         twipsRect(3180, 60, 1380, 285)},
    };
    for (int index = 0; index < 3; ++index) {
        const ButtonLayout& layout = buttons[index];
        auto* button = new QPushButton(layout.caption, this);
        // A control array: all three carry the name, the index tells them apart.
        button->setObjectName(QStringLiteral("cmdButton"));
        button->setProperty("Index", index);
        button->setToolTip(layout.tip);
        button->setGeometry(layout.place);
        // Neither a default nor a cancel button: Enter presses nothing, not even the
        // button that has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (events_) events_->onButton(index);
        });
        cmdButton[static_cast<std::size_t>(index)] = button;
    }

    cmdHelp = new QToolButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setIcon(QIcon::fromTheme(QStringLiteral("help-contents"),
                                      style()->standardIcon(QStyle::SP_MessageBoxQuestion)));
    cmdHelp->setToolTip(QStringLiteral("ヘルプを表示します"));
    cmdHelp->setAccessibleName(QStringLiteral("ヘルプ"));
    cmdHelp->setFocusPolicy(Qt::StrongFocus);
    const QRect helpPlace = twipsRect(4920, 570, 495, 555);
    cmdHelp->setGeometry(helpPlace);
    cmdHelp->setIconSize(QSize(1, 1) * std::min(helpPlace.width(), helpPlace.height()) * 2 / 3);
    connect(cmdHelp, &QToolButton::clicked, this, [this] {
        if (events_) events_->onHelp();
    });

    // Secure mail, below the classic controls.
    frameSecurity = new QGroupBox(QStringLiteral("接続の保護とログイン"), this);
    frameSecurity->setObjectName(QStringLiteral("frameSecurity"));
    frameSecurity->setGeometry(twipsRect(90, SecurityTopTwips, 4485, SecurityHeightTwips));
    lblSecurity = makeLabel(frameSecurity, "lblSecurity", QStringLiteral("保護："),
                            twipsRect(120, 270, 630, 180, true));
    cboSecurity = new QComboBox(frameSecurity);
    cboSecurity->setObjectName(QStringLiteral("cboSecurity"));
    cboSecurity->setToolTip(QStringLiteral(
        "サーバとの接続を暗号化する方法を選びます（ポート587はSTARTTLS、465はSSL/TLS）"));
    cboSecurity->addItem(QStringLiteral("なし（暗号化しない）"), QStringLiteral("none"));
    cboSecurity->addItem(QStringLiteral("STARTTLS（ポート587など）"), QStringLiteral("starttls"));
    cboSecurity->addItem(QStringLiteral("SSL/TLS（ポート465など）"), QStringLiteral("tls"));
    {
        QRect place = twipsRect(1500, 210, 2835, 240, true);
        place.setHeight(std::max(place.height(), cboSecurity->sizeHint().height()));
        cboSecurity->setGeometry(place);
    }
    lblUser = makeLabel(frameSecurity, "lblUser", QStringLiteral("ユーザー名："),
                        twipsRect(120, 540, 1050, 180, true));
    txtUser = makeField(frameSecurity, "txtUser",
                        QStringLiteral("ログインするユーザー名を指定します。空欄ならログインしませ"
                                       "ん（ログインには STARTTLS か SSL/TLS が必要です）"),
                        twipsRect(1500, 510, 2835, 240, true));
    lblPassword = makeLabel(frameSecurity, "lblPassword", QStringLiteral("パスワード："),
                            twipsRect(120, 810, 1050, 180, true));
    txtPassword = makeField(frameSecurity, "txtPassword",
                            QStringLiteral("ログインのパスワードです。設定ファイルではなく"
                                           "デスクトップのキーリングに保存します"),
                            twipsRect(1500, 780, 2835, 240, true));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblSecretStore = new QLabel(QString::fromStdU16String(NoSecretStoreNote), frameSecurity);
    lblSecretStore->setObjectName(QStringLiteral("lblSecretStore"));
    lblSecretStore->setTextFormat(Qt::PlainText);
    lblSecretStore->setWordWrap(true);
    lblSecretStore->setGeometry(twipsRect(120, 1080, 4245, 420));
    lblSecretStore->hide();

    frameFormat = new QGroupBox(QStringLiteral("メールの形式"), this);
    frameFormat->setObjectName(QStringLiteral("frameFormat"));
    frameFormat->setGeometry(twipsRect(90, FormatTopTwips, 4485, FormatHeightTwips));
    lblCharset = makeLabel(frameFormat, "lblCharset", QStringLiteral("文字コード："),
                           twipsRect(120, 270, 1050, 180, true));
    cboCharset = new QComboBox(frameFormat);
    cboCharset->setObjectName(QStringLiteral("cboCharset"));
    cboCharset->setToolTip(
        QStringLiteral("ISO-2022-JPは従来の日本語のメールです。UTF-8は丸数字や絵文字、"
                       "添付ファイルの名前も、そのままの形で相手に届きます"));
    cboCharset->addItem(QStringLiteral("ISO-2022-JP（従来の形式）"), QStringLiteral("iso-2022-jp"));
    cboCharset->addItem(QStringLiteral("UTF-8"), QStringLiteral("utf-8"));
    {
        QRect place = twipsRect(1500, 210, 2835, 240, true);
        place.setHeight(std::max(place.height(), cboCharset->sizeHint().height()));
        cboCharset->setGeometry(place);
    }

    // The tab order: the five text boxes, Save, Cancel, version, help; then the
    // secure-mail group.
    const QWidget* order[] = {txtSmtpServer, txtSmtpPort,  txtTo,        txtFrom, txtSubject,
                              cmdButton[0],  cmdButton[1], cmdButton[2], cmdHelp, cboSecurity,
                              txtUser,       txtPassword,  cboCharset};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

frmSetting::~frmSetting() = default;

int frmSetting::px(int twips) const {
    return static_cast<int>(std::lround(twips * pixelsPerTwip_));
}

QRect frmSetting::twipsRect(int left, int top, int width, int height, bool text) const {
    QRect place(px(left), px(top), px(width), px(height));
    if (text) {
        // A text box or label one line high: at least the font's line (and a text box's
        // frame), grown about its middle so that rows keep their alignment.
        const int needed = fontMetrics().height() + (height > LayoutLineTwips ? 6 : 0);
        if (needed > place.height()) {
            place.adjust(0, -(needed - place.height()) / 2, 0, 0);
            place.setHeight(needed);
        }
    }
    return place;
}

QLineEdit* frmSetting::field(SettingsField which) const {
    switch (which) {
        case SettingsField::SmtpServer:
            return txtSmtpServer;
        case SettingsField::SmtpPort:
            return txtSmtpPort;
        case SettingsField::From:
            return txtFrom;
        case SettingsField::To:
            return txtTo;
        case SettingsField::Subject:
            return txtSubject;
    }
    return txtSmtpServer;
}

namespace {

void selectWhole(QLineEdit& edit) {
    edit.setSelection(0, std::min<int>(edit.text().size(), SelectAllLimit));
}

}  // namespace

bool frmSetting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from a context menu or from another window is no move into the
        // box: the user's own selection stays.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // After the event that brought the focus: a click places the cursor first,
            // and the whole text is selected over it.
            QPointer<QLineEdit> target(edit);
            QTimer::singleShot(0, edit, [target] {
                if (target && target->hasFocus()) selectWhole(*target);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSetting::runModal() {
    if (open_) return;
    open_ = true;
    if (events_) events_->onLoad();
    if (!open_) return;  // unloaded while it loaded
    // The box that has the focus when the dialog opens starts with its text selected (its
    // focus then comes with the window's activation, which selects nothing by itself).
    txtSmtpServer->setFocus(Qt::OtherFocusReason);
    selectWhole(*txtSmtpServer);
    QPointer<frmSetting> self(this);
    ui::services().showModal(NativeWindowOf(this));
    if (self) open_ = false;
}

void frmSetting::unload() {
    if (!open_) return;
    open_ = false;
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void frmSetting::closeEvent(QCloseEvent* event) {
    event->accept();
    if (open_ && events_) events_->onQueryUnload();
    unload();
}

void frmSetting::keyPressEvent(QKeyEvent* event) {
    // Esc is no cancel key here, and Enter no default-button key.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

SettingsDialogQt::SettingsDialogQt(QWidget* parent, std::function<void(QWidget*)> showAbout)
    : form_(std::make_unique<frmSetting>(parent)), showAbout_(std::move(showAbout)) {}

SettingsDialogQt::~SettingsDialogQt() { form_->txtPassword->clear(); }

void SettingsDialogQt::setCaption(const std::u16string& caption) {
    form_->setWindowTitle(QString::fromStdU16String(caption));
}

void SettingsDialogQt::setFieldText(SettingsField field, const std::u16string& text) {
    QLineEdit* edit = form_->field(field);
    edit->setText(QString::fromStdU16String(text));
    edit->setCursorPosition(0);  // the start of a long value in view, not its end
}

std::u16string SettingsDialogQt::fieldText(SettingsField field) const {
    return form_->field(field)->text().toStdU16String();
}

void SettingsDialogQt::focusField(SettingsField field) {
    form_->field(field)->setFocus(Qt::OtherFocusReason);
}

void SettingsDialogQt::setSecurityMode(const std::u16string& mode) {
    QComboBox* box = form_->cboSecurity;
    const QString key = QString::fromStdU16String(mode);
    int index = box->findData(key);
    if (index < 0) {
        // A value this dialog does not know stays as it is until the user picks another.
        box->addItem(QStringLiteral("不明な値: ") + key, key);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

void SettingsDialogQt::setMailCharset(const std::u16string& charset) {
    QComboBox* box = form_->cboCharset;
    const QString key = QString::fromStdU16String(charset);
    int index = box->findData(key);
    if (index < 0) {
        box->addItem(QStringLiteral("不明な値: ") + key, key);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

std::u16string SettingsDialogQt::mailCharset() const {
    return form_->cboCharset->currentData().toString().toStdU16String();
}

std::u16string SettingsDialogQt::securityMode() const {
    return form_->cboSecurity->currentData().toString().toStdU16String();
}

void SettingsDialogQt::setUserName(const std::u16string& user) {
    form_->txtUser->setText(QString::fromStdU16String(user));
    form_->txtUser->setCursorPosition(0);
}

std::u16string SettingsDialogQt::userName() const {
    return form_->txtUser->text().toStdU16String();
}

void SettingsDialogQt::focusUserName() { form_->txtUser->setFocus(Qt::OtherFocusReason); }

void SettingsDialogQt::setPassword(const SecretText& password) {
    form_->txtPassword->setText(QString::fromStdU16String(password.text()));
}

SecretText SettingsDialogQt::password() const {
    QString text = form_->txtPassword->text();
    SecretText password(text.toStdU16String());
    text.fill(QChar(u'\0'));
    return password;
}

void SettingsDialogQt::setSecretStoreAvailable(bool available) {
    form_->txtPassword->setEnabled(available);
    if (!available) form_->txtPassword->clear();
    form_->lblSecretStore->setVisible(!available);
}

void SettingsDialogQt::showAboutBox() {
    if (showAbout_) showAbout_(form_.get());
}

void SettingsDialogQt::close() { form_->unload(); }

}  // namespace tansaku
