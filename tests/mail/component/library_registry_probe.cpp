// SPDX-License-Identifier: MIT
// A host program that creates clsSendEmail through the component registry, the way
// Tansaku does, and sends one mail.
//   library_registry_probe NAME SERVER PORT FROM FROMNAME TO SUBJECT MESSAGE FILE POPUP
//                          AUTORUN AUTOEXIT TIMEDOUT
// Exit status: the outcome, or 100 when the component cannot be created, 101 on bad usage.
// PROBE_APPLICATION=gui, guionly or core makes the host's own QApplication, QGuiApplication or
// QCoreApplication first,
// as a desktop host has one before it ever sends.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mail/component/component_client.h"

int main(int argc, char** argv) {
    if (argc != 14) {
        std::fprintf(stderr, "usage: %s NAME and the twelve texts\n", argv[0]);
        return 101;
    }
    std::unique_ptr<QCoreApplication> app;
    int appArgc = 1;
    if (const char* kind = std::getenv("PROBE_APPLICATION")) {
        if (std::strcmp(kind, "gui") == 0) app = std::make_unique<QApplication>(appArgc, argv);
        if (std::strcmp(kind, "guionly") == 0) {
            app = std::make_unique<QGuiApplication>(appArgc, argv);
        }
        if (std::strcmp(kind, "core") == 0) app = std::make_unique<QCoreApplication>(appArgc, argv);
    }
    std::string error;
    auto mail = hikyaku::client::SendEmailComponent::create(argv[1], &error);
    if (!mail) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 100;
    }
    std::u16string t[12];
    for (int i = 0; i < 12; ++i) t[i] = QString::fromUtf8(argv[i + 2]).toStdU16String();
    // The tests read which form ran from the terminal form's lines on standard error.
    mail->put_StatusLines(u"1");
    return mail->SendEmail(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                           t[11]);
}
