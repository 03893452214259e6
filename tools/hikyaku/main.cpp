// hikyaku: sends one Japanese mail from the command line through clsSendEmail::SendEmail.
// The exit status is the send outcome (0-12), or 64/66/73 for the program's own failures.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "mail/job/cls_send_email.h"
#include "mail/job/component_registry.h"
#include "mail/job/display_probe.h"
#include "mail/job/hikyaku.h"
#include "mail/job/send_outcome.h"
#include "tools/hikyaku/hikyaku_options.h"

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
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
    // Qt reads only the program name and the platform: the command line is ours.
    static std::string platform = display.platform;
    static char platformOption[] = "-platform";
    static char* qtArgv[4] = {argv[0], nullptr, nullptr, nullptr};
    static int qtArgc = 1;
    if (gui && !platform.empty()) {
        qtArgv[qtArgc++] = platformOption;
        qtArgv[qtArgc++] = platform.data();
    }
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    }

    hikyaku::clsSendEmail mail;
    return mail.SendEmail(r.SmtpServer, r.SmtpPort, r.SmtpFrom, r.SmtpFromName, r.SmtpTo,
                          r.SmtpSubject, r.SmtpMessage, r.SmtpFile, r.PopupMessageFlag, r.AutoRun,
                          r.AutoExit, r.TimedOut);
}
