// A stand-in for the job behind Hikyaku.dll's COM face: SendEmail writes what reached it
// (the twelve arguments, then Security, UserName, Password and CAFile as the object holds
// them) to the file named by HIKYAKU_STUB_RECORD, as UTF-16LE fields separated by U+001F,
// and returns the number in HIKYAKU_STUB_OUTCOME ("throw" makes it throw instead).

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "mail/job/cls_send_email.h"

namespace hikyaku {

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void record(const std::u16string& fields) {
    const std::wstring path = environment(L"HIKYAKU_STUB_RECORD");
    if (path.empty()) return;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    std::fwrite(fields.data(), sizeof(char16_t), fields.size(), file);
    std::fclose(file);
}

}  // namespace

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
    std::u16string fields;
    for (const std::u16string* field :
         {&SmtpServer, &SmtpPort, &SmtpFrom, &SmtpFromName, &SmtpTo, &SmtpSubject, &SmtpMessage,
          &SmtpFile, &PopupMessageFlag, &AutoRun, &AutoExit, &TimedOut, &security_, &userName_,
          &password_, &caFile_, &charset_}) {
        if (field != &SmtpServer) fields += u'\x1f';
        fields += *field;
    }
    record(fields);
    const std::wstring outcome = environment(L"HIKYAKU_STUB_OUTCOME");
    if (outcome == L"throw") throw std::runtime_error("the stand-in was told to throw");
    return outcome.empty() ? 0
                           : static_cast<std::int32_t>(std::wcstol(outcome.c_str(), nullptr, 10));
}

}  // namespace hikyaku
