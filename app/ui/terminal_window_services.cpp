/*
 * Serves the window services from a terminal: message boxes become lines of text, and passwords
 * are read from the terminal with echo off. The busy pointer is only a flag, which a message or a
 * password prompt clears. Events and dialogs still go through Qt where an application object
 * exists.
 */
#include "app/ui/terminal_window_services.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <string>

#include "app/ui/qt_timer.h"
#include "app/ui/terminal_text.h"

namespace tansaku::ui {

void TerminalWindowServices::messageBox(const MessageBoxCall& box) {
    busy_ = false;
    writeTerminalLine(box.caption.isEmpty() ? QString() : box.caption + QStringLiteral(": "),
                      box.text);
}

void TerminalWindowServices::setBusyPointer(bool busy) { busy_ = busy; }

bool TerminalWindowServices::busyPointer() const { return busy_; }

void TerminalWindowServices::processPendingMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TerminalWindowServices::showModal(QDialog& dialog) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) dialog.exec();
}

std::unique_ptr<Timer> TerminalWindowServices::createTimer() { return std::make_unique<QtTimer>(); }

bool TerminalWindowServices::hasDisplay() const { return false; }

bool TerminalWindowServices::askPassword(const PasswordPrompt& prompt, std::u16string& password) {
    busy_ = false;
    // The controlling terminal itself, not standard input or output: a script that pipes
    // the report somewhere still asks its user, and nothing typed lands in a pipe.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // With no controlling terminal, as in a scheduled job, there is no one to ask.
    if (tty < 0) return false;
    termios saved{};
    // The saved state is what gets restored at the end, so without it echo is not touched.
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return false;
    }
    const QByteArray question =
        terminalSafe(
            (prompt.caption.isEmpty() ? QString() : prompt.caption + QStringLiteral(": ")) +
            prompt.text)
            .toUtf8() +
        ' ';
    (void)!::write(tty, question.constData(), static_cast<std::size_t>(question.size()));
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the Enter key, so later output starts on a new line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);

    std::string line;
    // Set only by a line end. If input stops before one, the function returns false and `password`
    // keeps its value; Enter alone counts as an empty password.
    bool ended = false;
    char c = 0;
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    c = 0;
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ended) {
        QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        password = text.toStdU16String();
        text.fill(QChar(u'\0'));
    }
    // Writing through a volatile pointer keeps the compiler from dropping the zeros as unused.
    volatile char* bytes = line.data();
    for (std::size_t i = 0; i < line.size(); ++i) bytes[i] = 0;
    return ended;
}

}  // namespace tansaku::ui
