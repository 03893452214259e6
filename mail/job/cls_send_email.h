#pragma once
// Hikyaku's one class: clsSendEmail::SendEmail sends one Japanese mail per call,
// synchronously on the caller's thread, showing a small send window (or its terminal
// form when the process has no display), and returns the outcome (send_outcome.h):
// 0 sent, 1 not sent (watchdog, window closed, never started), 2-9 the SMTP stage that
// failed, 10 no connection, 11 the server refused the message at the end of the data,
// 12 the request was refused before any connection (a CR, LF or NUL in a sender,
// recipient or subject text; an attachment that cannot be read).
//
// Job state is component-wide: one job at a time; a call made while a job runs
// returns 1 at once and leaves the running job alone.
//
// The host need not run Qt. When no QCoreApplication exists, the call makes one for the
// duration of the job and destroys it before returning: a QApplication (and so the send
// dialog) when a display can really be opened (an X or Wayland display that answers, or
// a platform named in QT_QPA_PLATFORM that needs none), otherwise a QCoreApplication and
// the terminal form, which writes the status lines to standard error.
//
// The job makes the folder of the library file the current directory (it is not
// restored): relative attachment paths must be made absolute before the call.

#include <cstdint>
#include <string>

#if defined(_WIN32)
#define HIKYAKU_EXPORT __declspec(dllexport)
#else
#define HIKYAKU_EXPORT __attribute__((visibility("default")))
#endif

namespace hikyaku {

class HIKYAKU_EXPORT clsSendEmail {
  public:
    std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                           std::u16string SmtpTo, std::u16string SmtpSubject,
                           std::u16string SmtpMessage, std::u16string SmtpFile,
                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                           std::u16string AutoExit, std::u16string TimedOut);
};

}  // namespace hikyaku
