// hikyaku: sends one Japanese mail from the command line through clsSendEmail::SendEmail.
// The exit status is the send outcome (0-14), or 64/66/73 for the program's own failures.

#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "mail/job/cls_send_email.h"
#include "mail/job/component_registry.h"
#include "mail/job/display_probe.h"
#include "mail/job/hikyaku.h"
#include "mail/job/send_outcome.h"
#include "mail/smtp/send_options.h"
#include "tools/hikyaku/hikyaku_options.h"

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Asks for the password on the controlling terminal with echo off; empty optional when
// there is no terminal to ask on.
std::optional<std::u16string> askPassword(const std::u16string& user) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return std::nullopt;
    termios saved{};
    const bool canHide = ::tcgetattr(tty, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray prompt =
        (QString::fromStdU16String(user) + QStringLiteral(" のパスワード: ")).toUtf8();
    [[maybe_unused]] ssize_t written = ::write(tty, prompt.constData(), prompt.size());
    std::string line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') line += c;
    c = 0;
    if (canHide) ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::u16string password =
        QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdU16String();
    explicit_bzero(line.data(), line.capacity());
    return password;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hikyaku::cli;

    // A reader of the status lines that goes away (| head) must not end the send: a
    // write to a closed pipe fails and is let go, it is no signal that kills the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Arguments are UTF-8 whatever the locale says.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);

    ParseResult parsed = parseArguments(arguments);
    if (!parsed.options) {
        write(stderr, QStringLiteral("hikyaku: ") + parsed.error + QStringLiteral("\n") +
                          usageText() + QStringLiteral("詳しくは hikyaku --help\n"));
        return ExitUsage;
    }
    Options& options = *parsed.options;

    switch (options.action) {
        case Action::Help:
            write(stdout, helpText());
            return 0;
        case Action::Register:
        case Action::Unregister: {
            const bool registering = options.action == Action::Register;
            const int32_t result = registering ? DllRegisterServer() : DllUnregisterServer();
            const QString file = QString::fromStdString(
                hikyaku::registry::entryFile(hikyaku::registry::userRegistryDir(), HIKYAKU_PROGID)
                    .string());
            if (result != HIKYAKU_S_OK) {
                write(stderr, (registering ? QStringLiteral("hikyaku: 登録を書けませんでした: ")
                                           : QStringLiteral("hikyaku: 登録を消せませんでした: ")) +
                                  file + u'\n');
                return ExitCannotRecord;
            }
            write(stdout, (registering ? QStringLiteral("登録しました: ")
                                       : QStringLiteral("登録を消しました: ")) +
                              file + u'\n');
            return 0;
        }
        case Action::Send:
            break;
    }

    hikyaku::SendRequest& r = options.request;
    if (!options.bodyFile.isEmpty()) {
        QString error;
        auto body = readBodyFile(options.bodyFile, &error);
        if (!body) {
            write(stderr, QStringLiteral("hikyaku: ") + error + QStringLiteral("\n"));
            return ExitNoInput;
        }
        r.SmtpMessage = std::move(*body);
    }
    // The password: from its file, from the environment, or asked on the terminal;
    // never from the command line, which every user of the machine can read.
    if (!r.Options.UserName.empty()) {
        if (!options.passwordFile.isEmpty()) {
            QString error;
            auto password = readPasswordFile(options.passwordFile, &error);
            if (!password) {
                write(stderr, QStringLiteral("hikyaku: ") + error + QStringLiteral("\n"));
                return ExitNoInput;
            }
            r.Options.Password = std::move(*password);
        } else if (char* fromEnvironment = std::getenv("HIKYAKU_PASSWORD")) {
            r.Options.Password = QString::fromUtf8(fromEnvironment).toStdU16String();
            // Not handed on to anything this process might start.
            explicit_bzero(fromEnvironment, std::strlen(fromEnvironment));
            unsetenv("HIKYAKU_PASSWORD");
        } else {
            auto password = askPassword(r.Options.UserName);
            if (!password) {
                write(stderr, QStringLiteral("hikyaku: パスワードがありません (--password-file、"
                                             "HIKYAKU_PASSWORD、または端末で入力)\n"));
                return ExitUsage;
            }
            r.Options.Password = std::move(*password);
        }
    }

    // The job makes the library's folder current, so relative paths must be resolved now.
    r.SmtpFile = absoluteAttachments(r.SmtpFile, QDir::currentPath());

    // A window only on a display that has answered: Qt would end the program on one that
    // does not. The platform that answered is the one Qt is told to use.
    const hikyaku::DisplayChoice display =
        options.window == WindowChoice::NoGui ? hikyaku::DisplayChoice{} : hikyaku::ProbeDisplay();
    bool gui = options.window != WindowChoice::NoGui && display.usable;
    if (options.window == WindowChoice::Gui && !gui) {
        write(stderr,
              QStringLiteral("hikyaku: ディスプレイがないため、ウィンドウなしで送ります\n"));
    }
    // Without a window the program runs under a QCoreApplication of its own. With one,
    // the component makes the QApplication itself, from its Widgets half, which it loads
    // only then: so that a send without a window never loads Qt Widgets or Gui.
    static char* qtArgv[2] = {argv[0], nullptr};
    static int qtArgc = 1;
    std::unique_ptr<QCoreApplication> app;
    if (!gui) app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);

    hikyaku::clsSendEmail mail;
    mail.put_Security(r.Options.Security);
    mail.put_UserName(r.Options.UserName);
    mail.put_Password(r.Options.Password);
    mail.put_CAFile(r.Options.CAFile);
    hikyaku::WipeText(r.Options.Password);
    return mail.SendEmail(r.SmtpServer, r.SmtpPort, r.SmtpFrom, r.SmtpFromName, r.SmtpTo,
                          r.SmtpSubject, r.SmtpMessage, r.SmtpFile, r.PopupMessageFlag, r.AutoRun,
                          r.AutoExit, r.TimedOut);
}
