// A clsSendEmail that sends nothing: it writes what reached it, one "name=value" line
// per text in UTF-8, to the file named by HIKYAKU_STANDIN_RECORD, and returns the number
// in HIKYAKU_STANDIN_OUTCOME (0 when unset). Linked with the program's own sources, it
// shows what the program hands to the call, on a platform where the real job may not be
// built yet.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mail/job/cls_send_email.h"
#include "tools/hikyaku/cli_text.h"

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
    if (const char* record = std::getenv("HIKYAKU_STANDIN_RECORD")) {
        if (std::FILE* out = std::fopen(record, "wb")) {
            const std::pair<const char*, const std::u16string*> texts[] = {
                {"SmtpServer", &SmtpServer},
                {"SmtpPort", &SmtpPort},
                {"SmtpFrom", &SmtpFrom},
                {"SmtpFromName", &SmtpFromName},
                {"SmtpTo", &SmtpTo},
                {"SmtpSubject", &SmtpSubject},
                {"SmtpMessage", &SmtpMessage},
                {"SmtpFile", &SmtpFile},
                {"PopupMessageFlag", &PopupMessageFlag},
                {"AutoRun", &AutoRun},
                {"AutoExit", &AutoExit},
                {"TimedOut", &TimedOut},
                {"Security", &security_},
                {"UserName", &userName_},
                {"Password", &password_},
                {"CAFile", &caFile_},
                {"Charset", &charset_},
            };
            for (const auto& [name, text] : texts) {
                // Line ends inside a text are written as \r and \n, so one text is one line.
                std::string value;
                for (char c : cli::toUtf8(*text)) {
                    if (c == '\r')
                        value += "\\r";
                    else if (c == '\n')
                        value += "\\n";
                    else if (c == '\\')
                        value += "\\\\";
                    else
                        value += c;
                }
                std::fprintf(out, "%s=%s\n", name, value.c_str());
            }
            std::fclose(out);
        }
    }
    const char* outcome = std::getenv("HIKYAKU_STANDIN_OUTCOME");
    return outcome ? std::atoi(outcome) : 0;
}

}  // namespace hikyaku
