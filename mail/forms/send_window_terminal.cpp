// SPDX-License-Identifier: MIT
#include "mail/forms/send_window_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "base/window/terminal_text.h"

namespace hikyaku {

namespace {

// Write end of the pipe that turns SIGINT into an event-loop notice; -1 when none.
std::atomic<int> interruptPipe{-1};

extern "C" void onInterrupt(int) {
    const int saved = errno;
    const int fd = interruptPipe.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Catches SIGINT for its lifetime and reports each one through `onSignal` from the
// event loop. Restores the previous disposition when it ends.
class InterruptWatch {
  public:
    template <typename F>
    explicit InterruptWatch(F onSignal) {
        if (interruptPipe.load() >= 0) return;  // an outer form is watching already
        struct sigaction current {};
        // A process started with Ctrl+C ignored (nohup, a background job) keeps it so.
        if (::sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this, onSignal] {
            char buffer[64];
            while (::read(fds_[0], buffer, sizeof buffer) > 0) {
            }
            onSignal();
        });
        interruptPipe.store(fds_[1]);
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
    }

    ~InterruptWatch() {
        if (fds_[0] < 0) return;
        if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
        interruptPipe.store(-1);
        delete notifier_;
        ::close(fds_[0]);
        ::close(fds_[1]);
    }

    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

  private:
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_ {};
    bool installed_ = false;
};

}  // namespace

SendWindowTerminal::SendWindowTerminal(SendWindowEvents& events) : events_(events) {}

SendWindowTerminal::~SendWindowTerminal() = default;

void SendWindowTerminal::write(const QString& text) const {
    // The host's standard error is its own: written to only when it is a terminal (a
    // person is reading) or when the host asked for the lines.
    if (!events_.statusLinesAsked() && ::isatty(STDERR_FILENO) != 1) return;
    tansaku::ui::writeTerminalLine(caption_.isEmpty() ? QString() : caption_ + QStringLiteral(": "),
                                   text);
}

void SendWindowTerminal::setCaption(const std::u16string& caption) {
    caption_ = QString::fromStdU16String(caption);
}

void SendWindowTerminal::setTitleText(const std::u16string& given) {
    const QString text = QString::fromStdU16String(given);
    if (text == title_) return;
    title_ = text;
    if (!text.isEmpty()) write(text);
}

std::u16string SendWindowTerminal::titleText() const { return title_.toStdU16String(); }

void SendWindowTerminal::setProgress(int value) { progress_ = std::clamp(value, 0, 100); }

int SendWindowTerminal::progress() const { return progress_; }

void SendWindowTerminal::setStatusText(const std::u16string& given) {
    const QString text = QString::fromStdU16String(given);
    if (text == status_) return;
    status_ = text;
    if (!text.isEmpty()) write(text);
}

std::u16string SendWindowTerminal::statusText() const { return status_.toStdU16String(); }

void SendWindowTerminal::placeOnScreen() {}

void SendWindowTerminal::showModal() {
    if (open_) return;
    open_ = true;
    InterruptWatch watch([this] { unload(0); });
    events_.onLoad();
    if (!open_) return;  // closed while loading
    if (!QCoreApplication::instance()) {
        // Without an application there is no loop to wait in; report the activation
        // and treat its return as the end of the display.
        events_.onActivate();
        if (open_) unload(1);
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(0, &loop, [this] {
        if (open_) events_.onActivate();
    });
    if (open_) loop.exec();
    loop_ = nullptr;
    delete input_;
    input_ = nullptr;
}

bool SendWindowTerminal::canAskUser() const {
    return ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

void SendWindowTerminal::promptUser(const std::u16string& hint, bool enterCloses) {
    if (!open_ || !QCoreApplication::instance()) return;
    write(QString::fromStdU16String(hint));
    enterCloses_ = enterCloses;
    if (!input_) {
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input_, &QSocketNotifier::activated, input_, [this] { onInput(); });
    }
    input_->setEnabled(true);
}

void SendWindowTerminal::onInput() {
    input_->setEnabled(false);
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        input_->setEnabled(true);
        return;
    }
    // The answer is acted on from the loop, not from inside the notifier: pressing the
    // send button runs the whole connection wait.
    QObject* context = loop_ ? static_cast<QObject*>(loop_) : input_;
    if (got <= 0) {  // end of input (Ctrl+D), or input that cannot be read
        QTimer::singleShot(0, context, [this] { unload(0); });
        return;
    }
    if (std::find(buffer, buffer + got, '\n') == buffer + got) {
        input_->setEnabled(true);  // a line not yet ended
        return;
    }
    if (enterCloses_) {
        QTimer::singleShot(0, context, [this] { unload(0); });
    } else {
        QTimer::singleShot(0, context, [this] {
            if (open_) events_.onButton(0);
        });
    }
}

void SendWindowTerminal::close() { unload(1); }

bool SendWindowTerminal::isOpen() const { return open_; }

void SendWindowTerminal::unload(int reason) {
    if (!open_ || unloading_) return;
    unloading_ = true;
    events_.onQueryUnload(reason);  // the close is never cancelled
    unloading_ = false;
    open_ = false;
    if (loop_) loop_->exit(0);
}

}  // namespace hikyaku
