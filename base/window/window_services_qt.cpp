// SPDX-License-Identifier: MIT
#include "base/window/window_services_qt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "base/window/native_window_qt.h"
#include "base/window/timer_qt.h"

namespace tansaku::ui {

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtWindowServices::messageBox(const MessageBoxCall& box) {
    setBusyPointer(false);
    QMessageBox dialog(toQtIcon(box.icon), QString::fromStdU16String(box.caption),
                       QString::fromStdU16String(box.text), QMessageBox::Ok,
                       QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("MessageBox"));
    // A box may hold text from outside (a server's reply): it is shown as it stands,
    // never read as markup.
    dialog.setTextFormat(Qt::PlainText);
    // Closing a box never ends the host's event loop, even when no other window shows.
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    dialog.exec();
}

void QtWindowServices::setBusyPointer(bool busy) {
    // The pointer is screen-wide and has two states; repeated calls do not stack.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

bool QtWindowServices::busyPointer() const { return busy_; }

void QtWindowServices::processPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWindowServices::showModal(NativeWindow dialog) {
    if (auto* shown = qobject_cast<QDialog*>(WidgetOf(dialog))) shown->exec();
}

std::unique_ptr<Timer> QtWindowServices::createTimer() { return std::make_unique<QtTimer>(); }

bool QtWindowServices::hasDisplay() const { return true; }

bool QtWindowServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    setBusyPointer(false);
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PasswordPrompt"));
    dialog.setWindowTitle(QString::fromStdU16String(prompt.caption));
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QString::fromStdU16String(prompt.text), &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("txtPassword"));
    field->setEchoMode(QLineEdit::Password);
    label->setBuddy(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    field->setFocus(Qt::OtherFocusReason);
    const bool given = dialog.exec() == QDialog::Accepted;
    if (given) {
        QString text = field->text();
        password = text.toStdU16String();
        text.fill(QChar(u'\0'));
    }
    // The field's own copy goes with the dialog; it is emptied first.
    field->clear();
    return given;
}

}  // namespace tansaku::ui
