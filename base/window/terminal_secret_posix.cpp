// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QString>

#include "base/window/terminal_secret.h"

namespace tansaku::ui {

namespace {

void wipe(std::string& bytes) {
    volatile char* data = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = 0;
    bytes.clear();
}

}  // namespace

bool ReadTerminalSecret(const std::u16string& question, std::u16string& answer) {
    // The controlling terminal itself: a script that pipes the output somewhere still
    // asks its user, and nothing typed lands in a pipe.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return false;
    }
    // Echo goes off before the question shows: an answer typed as soon as it appears is
    // never echoed, and never lost to the flush of what was typed before it.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the line end still shows, so the next output starts afresh
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    const QByteArray text = QString::fromStdU16String(question).toUtf8() + ' ';
    (void)!::write(tty, text.constData(), static_cast<std::size_t>(text.size()));

    std::string line;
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
        QString typed = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        answer = typed.toStdU16String();
        typed.fill(QChar(u'\0'));
    }
    wipe(line);
    return ended;
}

}  // namespace tansaku::ui
