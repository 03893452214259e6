// A stand-in for the job behind clsSendEmail::SendEmail: it records the twelve texts of
// the last call and answers with the number in TimedOut, so tests of the C face, the
// class objects and the registry can see exactly what arrived, without a mail server.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "mail/job/cls_send_email.h"

namespace {
std::u16string gLast[12];
int gCalls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int HikyakuFakeCalls() { return gCalls; }

extern "C" __attribute__((visibility("default"))) const std::uint16_t* HikyakuFakeText(
    int index, std::size_t* length) {
    if (index < 0 || index >= 12) return nullptr;
    if (length) *length = gLast[index].size();
    return reinterpret_cast<const std::uint16_t*>(gLast[index].c_str());
}

// The five properties as the last SendEmail call saw them (Password included, so that a
// test can see it arrived; the real class never gives it back).
std::u16string gOptions[5];

extern "C" __attribute__((visibility("default"))) const std::uint16_t* HikyakuFakeOption(
    int index, std::size_t* length) {
    if (index < 0 || index >= 5) return nullptr;
    if (length) *length = gOptions[index].size();
    return reinterpret_cast<const std::uint16_t*>(gOptions[index].c_str());
}

namespace hikyaku {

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
    std::u16string* in[] = {&SmtpServer,       &SmtpPort,    &SmtpFrom,    &SmtpFromName,
                            &SmtpTo,           &SmtpSubject, &SmtpMessage, &SmtpFile,
                            &PopupMessageFlag, &AutoRun,     &AutoExit,    &TimedOut};
    for (int i = 0; i < 12; ++i) gLast[i] = std::move(*in[i]);
    ++gCalls;
    gOptions[0] = security_;
    gOptions[1] = userName_;
    gOptions[2] = password_;
    gOptions[3] = caFile_;
    gOptions[4] = charset_;
    std::int32_t outcome = 0;
    for (char16_t c : gLast[11]) {
        if (c < u'0' || c > u'9') return 1;
        outcome = outcome * 10 + (c - u'0');
    }
    return outcome;
}

}  // namespace hikyaku
