// SPDX-License-Identifier: MIT
// hikyaku: sends one Japanese mail from the command line through clsSendEmail::SendEmail.
// The exit status is the send outcome (0-14), or 64/66/73 for the program's own failures.
// This file is the program's contract, the same on every platform; the entry point and
// what differs per platform are in program_posix.cpp and program_win32.cpp.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mail/job/cls_send_email.h"
#include "mail/smtp/send_options.h"
#include "tools/hikyaku/hikyaku_options.h"
#include "tools/hikyaku/program_platform.h"

namespace hikyaku::cli {

int runProgram(const std::vector<std::u16string>& arguments) {
    ParseResult parsed = parseArguments(arguments);
    if (!parsed.options) {
        writeError(u"hikyaku: " + parsed.error + u"\n" + usageText() +
                   u"詳しくは hikyaku --help\n");
        return ExitUsage;
    }
    Options& options = *parsed.options;

    switch (options.action) {
        case Action::Help:
            writeOutput(helpText());
            return 0;
        case Action::Version:
            writeOutput(versionText());
            return 0;
        case Action::Register:
        case Action::Unregister:
            return recordRegistration(options.action == Action::Register);
        case Action::Send:
            break;
    }

    SendRequest& r = options.request;
    if (!options.bodyFile.empty()) {
        std::u16string error;
        auto body = readBodyFile(options.bodyFile, &error);
        if (!body) {
            writeError(u"hikyaku: " + error + u"\n");
            return ExitNoInput;
        }
        r.SmtpMessage = std::move(*body);
    }
    // The password: from its file, from the environment, or asked on the terminal;
    // never from the command line, which every user of the machine can read. From the
    // moment it is read until the send is over, no core dump of this process is made.
    std::shared_ptr<void> noDumps;
    if (!r.Options.UserName.empty()) {
        noDumps = keepOutOfCoreDumps();
        if (!options.passwordFile.empty()) {
            std::u16string error;
            auto password = readPasswordFile(options.passwordFile, &error);
            if (!password) {
                writeError(u"hikyaku: " + error + u"\n");
                return ExitNoInput;
            }
            r.Options.Password = *password;
            WipeText(*password);
        } else if (auto fromEnvironment = takePasswordFromEnvironment()) {
            r.Options.Password = *fromEnvironment;
            WipeText(*fromEnvironment);
        } else {
            auto password = askPassword(r.Options.UserName);
            if (!password) {
                writeError(
                    u"hikyaku: パスワードがありません (--password-file、"
                    u"HIKYAKU_PASSWORD、または端末で入力)\n");
                return ExitUsage;
            }
            r.Options.Password = *password;
            WipeText(*password);
        }
    }

    // The job makes the library's folder current, so relative paths must be resolved now.
    r.SmtpFile = absoluteAttachments(r.SmtpFile, currentFolder());

    const SendReadiness readiness = prepareSend(options.window);
    if (readiness.refused) return *readiness.refused;

    clsSendEmail mail;
    mail.put_Security(r.Options.Security);
    mail.put_UserName(r.Options.UserName);
    mail.put_Password(std::u16string(r.Options.Password.view()));  // the copy is wiped there
    mail.put_CAFile(r.Options.CAFile);
    mail.put_Charset(r.Options.Charset);
    // The status lines are this program's output on standard error, wherever it goes.
    mail.put_StatusLines(u"1");
    r.Options.Password.wipe();
    // The texts are handed over, not copied: a long body or recipient list is held once.
    return mail.SendEmail(std::move(r.SmtpServer), std::move(r.SmtpPort), std::move(r.SmtpFrom),
                          std::move(r.SmtpFromName), std::move(r.SmtpTo), std::move(r.SmtpSubject),
                          std::move(r.SmtpMessage), std::move(r.SmtpFile),
                          std::move(r.PopupMessageFlag), std::move(r.AutoRun),
                          std::move(r.AutoExit), std::move(r.TimedOut));
}

}  // namespace hikyaku::cli
