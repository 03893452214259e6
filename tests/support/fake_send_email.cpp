// SPDX-License-Identifier: MIT
#include "tests/support/fake_send_email.h"

#include <utility>

#include "mail/job/cls_send_email.h"

namespace hikyaku {

// Takes the place of clsSendEmail at link time: the put_ members keep their text in the object,
// and SendEmail hands its arguments plus the kept texts to the linking test's AnswerSendEmail,
// whose result or exception goes straight back to the caller. A property has to be set before
// SendEmail to be seen in that call.
clsSendEmail::clsSendEmail() = default;
clsSendEmail::~clsSendEmail() = default;

void clsSendEmail::put_Security(std::u16string value) { security_ = std::move(value); }
std::u16string clsSendEmail::get_Security() const { return security_; }
void clsSendEmail::put_UserName(std::u16string value) { userName_ = std::move(value); }
std::u16string clsSendEmail::get_UserName() const { return userName_; }
void clsSendEmail::put_Password(std::u16string value) { password_ = std::move(value); }
std::u16string clsSendEmail::get_Password() const { return {}; }
void clsSendEmail::put_CAFile(std::u16string value) { caFile_ = std::move(value); }
std::u16string clsSendEmail::get_CAFile() const { return caFile_; }
void clsSendEmail::put_Charset(std::u16string value) { charset_ = std::move(value); }
std::u16string clsSendEmail::get_Charset() const { return charset_; }

std::int32_t clsSendEmail::SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                                     std::u16string SmtpFrom, std::u16string SmtpFromName,
                                     std::u16string SmtpTo, std::u16string SmtpSubject,
                                     std::u16string SmtpMessage, std::u16string SmtpFile,
                                     std::u16string PopupMessageFlag, std::u16string AutoRun,
                                     std::u16string AutoExit, std::u16string TimedOut) {
    // The order must match SentTextNames, as all are plain texts and a swap would still compile:
    // Password, for one, has index 14. The arguments are moved but the five properties are copied,
    // so a second call on the same object sees them again.
    return testsupport::AnswerSendEmail(
        {std::move(SmtpServer), std::move(SmtpPort), std::move(SmtpFrom), std::move(SmtpFromName),
         std::move(SmtpTo), std::move(SmtpSubject), std::move(SmtpMessage), std::move(SmtpFile),
         std::move(PopupMessageFlag), std::move(AutoRun), std::move(AutoExit), std::move(TimedOut),
         security_, userName_, password_, caFile_, charset_});
}

}  // namespace hikyaku
