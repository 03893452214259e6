// SPDX-License-Identifier: MIT
#include "mail/job/cls_send_email.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "mail/job/bas_send_email.h"
#include "mail/job/job_application.h"
#include "mail/job/send_job.h"

namespace hikyaku {

namespace {

std::atomic<bool> jobRunning{false};

}  // namespace

clsSendEmail::clsSendEmail() : password_(std::make_unique<SecretText>()) {}
clsSendEmail::~clsSendEmail() = default;  // the secret wipes itself

void clsSendEmail::put_Security(std::u16string value) { security_ = std::move(value); }
std::u16string clsSendEmail::get_Security() const { return security_; }
void clsSendEmail::put_UserName(std::u16string value) { userName_ = std::move(value); }
std::u16string clsSendEmail::get_UserName() const { return userName_; }
void clsSendEmail::put_Password(std::u16string value) {
    *password_ = value;
    WipeText(value);
}
std::u16string clsSendEmail::get_Password() const { return {}; }
void clsSendEmail::put_CAFile(std::u16string value) { caFile_ = std::move(value); }
std::u16string clsSendEmail::get_CAFile() const { return caFile_; }
void clsSendEmail::put_Charset(std::u16string value) { charset_ = std::move(value); }
std::u16string clsSendEmail::get_Charset() const { return charset_; }
void clsSendEmail::put_StatusLines(std::u16string value) { statusLines_ = std::move(value); }
std::u16string clsSendEmail::get_StatusLines() const { return statusLines_; }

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
    request.Options.Security = security_;
    request.Options.UserName = userName_;
    request.Options.Password = *password_;
    request.Options.CAFile = caFile_;
    request.Options.Charset = charset_;
    request.StatusLines = statusLines_;
    // However the job ends, no copy of the password outlives it.
    struct Wipe {
        SendRequest& request;
        ~Wipe() {
            request.Options.Password.wipe();
            TheSendJob().Request.Options.Password.wipe();
        }
    } wipe{request};

    // Nothing leaves SendEmail as an error: a failure to make the application object, the
    // timer or the window (out of memory) ends the job as not sent, with its sockets and
    // the socket library released.
    SendJob& job = TheSendJob();
    try {
        JobApplication application;
        job.Begin(std::move(request));  // a long body or list is held once
        job.WindowNote = application.note();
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
