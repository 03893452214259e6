#include "mail/job/cls_send_email.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "mail/job/bas_send_email.h"
#include "mail/job/send_job.h"

namespace hikyaku {

namespace {

std::atomic<bool> jobRunning{false};

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Whether a QApplication can be made without the toolkit giving up on the process: a
// platform named in QT_QPA_PLATFORM, or an X display whose local socket exists (or a
// display on another host).
bool displayReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const std::string d(display);
    if (d[0] != ':') return true;
    const std::string number =
        d.substr(1, d.find('.') == std::string::npos ? std::string::npos : d.find('.') - 1);
    return fileExists("/tmp/.X11-unix/X" + number);
}

// The application object the job runs under when the host has none of its own.
class JobApplication {
  public:
    JobApplication() {
        if (QCoreApplication::instance()) return;
        if (displayReachable()) {
            app_ = std::make_unique<QApplication>(argc_, argv_);
        } else {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
    }

  private:
    static inline char name_[] = "hikyaku";
    static inline char* argvStore_[] = {name_, nullptr};
    int argc_ = 1;
    char** argv_ = argvStore_;
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace

std::int32_t clsSendEmail::SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                                     std::u16string SmtpFrom, std::u16string SmtpFromName,
                                     std::u16string SmtpTo, std::u16string SmtpSubject,
                                     std::u16string SmtpMessage, std::u16string SmtpFile,
                                     std::u16string PopupMessageFlag, std::u16string AutoRun,
                                     std::u16string AutoExit, std::u16string TimedOut) {
    // One job at a time: a call made while a job runs leaves it alone.
    if (jobRunning.exchange(true)) return 1;
    struct Release {
        ~Release() { jobRunning = false; }
    } release;

    SendRequest request;
    request.SmtpServer = std::move(SmtpServer);
    request.SmtpPort = std::move(SmtpPort);
    request.SmtpFrom = std::move(SmtpFrom);
    request.SmtpFromName = std::move(SmtpFromName);
    request.SmtpTo = std::move(SmtpTo);
    request.SmtpSubject = std::move(SmtpSubject);
    request.SmtpMessage = std::move(SmtpMessage);
    request.SmtpFile = std::move(SmtpFile);
    request.PopupMessageFlag = std::move(PopupMessageFlag);
    request.AutoRun = std::move(AutoRun);
    request.AutoExit = std::move(AutoExit);
    request.TimedOut = std::move(TimedOut);

    // Nothing leaves SendEmail as an error: a failure to make the application object, the
    // timer or the window (out of memory) ends the job as not sent, with its sockets and
    // the socket library released.
    SendJob& job = TheSendJob();
    try {
        JobApplication application;
        job.Begin(request);
        RunSendJob();
        return job.SendOutcome;
    } catch (...) {
        try {
            job.Abandon();
        } catch (...) {
        }
        return 1;
    }
}

}  // namespace hikyaku
