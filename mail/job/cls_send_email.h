#pragma once
// Hikyaku's one class: clsSendEmail::SendEmail sends one Japanese mail per call,
// synchronously on the caller's thread, showing a small send window (or its terminal
// form when the process has no display), and returns the outcome (send_outcome.h).
// Job state is component-wide: one job at a time; a call made while a job runs
// returns 1 at once and leaves the running job alone.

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
