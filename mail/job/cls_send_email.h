// SPDX-License-Identifier: MIT
#pragma once
// Hikyaku's one class: clsSendEmail::SendEmail sends one Japanese mail per call,
// synchronously on the caller's thread, showing a small send window (or its terminal
// form when the process has no display), and returns the outcome (send_outcome.h):
// 0 sent, 1 not sent (watchdog, window closed, never started), 2-9 the SMTP stage that
// failed, 10 no connection, 11 the server refused the message at the end of the data,
// 12 the request was refused before any connection (a CR, LF or NUL in a sender,
// recipient or subject text; an attachment that cannot be read; an unknown Security
// value; a login asked for without TLS), 13 the secure connection could not be made,
// 14 the server refused the login or offers no method that can be used.
//
// Properties set before SendEmail (they stay for the following calls of this object):
//   Security  "none" (default, also for an empty text): HELO, no TLS, no login, no QUIT,
//             exactly the conversation of old; "starttls": EHLO, STARTTLS, EHLO again in
//             TLS; "tls": TLS from the first byte (port 465). Certificates are verified
//             against the system's store (plus CAFile) and the server's name; TLS 1.2 at
//             least; never a fall-back to plain text.
//   UserName  login name: AUTH PLAIN (or AUTH LOGIN when only that is offered), only
//             inside TLS.
//   Password  never read back (get_Password gives an empty text), never shown; wiped
//             from memory after each job and when the object goes.
//   CAFile    a PEM file of extra certificate authorities.
// With any of them set, the conversation is EHLO ... QUIT.
//   StatusLines  "1": the terminal form writes its status lines to standard error even
//             when that is no terminal (a pipe, a file). Otherwise, the default, it
//             writes only to a terminal, so that a host's own standard error stays its
//             own. It never changes the conversation.
//
// Job state is component-wide: one job at a time; a call made while a job runs
// returns 1 at once and leaves the running job alone.
//
// The host need not run Qt. When no QCoreApplication exists, the call makes one for the
// duration of the job and destroys it before returning: a QApplication (and so the send
// dialog) when a display can really be opened (an X or Wayland display that answers, or
// a platform named in QT_QPA_PLATFORM that needs none), otherwise a QCoreApplication and
// the terminal form, which writes the status lines to standard error when that is a
// terminal or StatusLines is "1". A call from a thread other than the application's gets
// the terminal form too (widgets live on the application's thread only); its socket
// notices and timers run on the calling thread.
//
// The job makes the folder of the library file the current directory (it is not
// restored): relative attachment paths must be made absolute before the call.

#include <cstdint>
#include <memory>
#include <string>

#if defined(_WIN32)
// On Windows the component's face is its COM interface (Hikyaku.dll); the C++ class is
// linked into the DLL and into hikyaku.exe, never exported.
#define HIKYAKU_EXPORT
#else
#define HIKYAKU_EXPORT __attribute__((visibility("default")))
#endif

namespace hikyaku {

class SecretText;  // send_options.h

class HIKYAKU_EXPORT clsSendEmail {
  public:
    clsSendEmail();
    ~clsSendEmail();
    clsSendEmail(const clsSendEmail&) = delete;
    clsSendEmail& operator=(const clsSendEmail&) = delete;

    void put_Security(std::u16string value);
    std::u16string get_Security() const;
    void put_UserName(std::u16string value);
    std::u16string get_UserName() const;
    void put_Password(std::u16string value);
    std::u16string get_Password() const;  // always empty: a secret is never read back
    void put_CAFile(std::u16string value);
    std::u16string get_CAFile() const;
    void put_Charset(std::u16string value);  // "iso-2022-jp" (the default) or "utf-8"
    std::u16string get_Charset() const;
    void put_StatusLines(std::u16string value);
    std::u16string get_StatusLines() const;

    std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                           std::u16string SmtpTo, std::u16string SmtpSubject,
                           std::u16string SmtpMessage, std::u16string SmtpFile,
                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                           std::u16string AutoExit, std::u16string TimedOut);

  private:
    std::u16string security_;
    std::u16string userName_;
    std::unique_ptr<SecretText> password_;  // in pages of its own, left out of core dumps
    std::u16string caFile_;
    std::u16string charset_;
    std::u16string statusLines_;
};

}  // namespace hikyaku
