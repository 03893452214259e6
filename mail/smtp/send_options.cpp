// SPDX-License-Identifier: MIT
#include "mail/smtp/send_options.h"

#include "mail/net/bas_wsock.h"
#include "mail/smtp/readable_file.h"

namespace hikyaku {

// Returns the text of the first problem found, or an empty one. The option texts are judged first
// and the CA file last, so a wrong value is reported without touching the disk.
std::u16string CheckOptions(const SendOptions& options) {
    const auto mode = SendOptions::ReadSecurity(options.Security);
    if (!mode)
        return u"Security の値「" + options.Security +
               u"」は使えません（none、starttls、tls のどれかです）。";
    if (!SendOptions::ReadCharset(options.Charset))
        return u"Charset の値「" + options.Charset +
               u"」は使えません（iso-2022-jp か utf-8 のどちらかです）。";
    // Either one alone counts as a login, so a password without a name also needs TLS.
    const bool login = !options.UserName.empty() || !options.Password.empty();
    if (login && *mode == SecurityMode::None)
        return u"ログインには暗号化された接続が必要です（Security を starttls か tls "
               u"にしてください）。";
    // AUTH PLAIN separates name and password by NUL, so one inside either would shift the fields.
    if (options.UserName.find(u'\0') != std::u16string::npos ||
        options.Password.find(u'\0') != std::u16string_view::npos)
        return u"ユーザー名またはパスワードに NUL 文字が含まれています。";
    if (!options.CAFile.empty()) {
        if (!CanReadFile(options.CAFile))
            return u"認証局のファイル「" + options.CAFile + u"」を読めません。";
        // Read now, so that a file of no use stops the job before the server hears of it.
        if (std::u16string problem = CaFileProblem(options.CAFile); !problem.empty())
            return problem;
    }
    return {};
}

}  // namespace hikyaku
