// SPDX-License-Identifier: MIT
// Uses the installed C++ header: a request the component refuses before any connection.
#include <hikyaku/cls_send_email.h>
#include <hikyaku/send_outcome.h>

#include <cstdio>

int main() {
    hikyaku::clsSendEmail mail;
    const std::int32_t outcome =
        mail.SendEmail(u"127.0.0.1", u"25", u"a@example.jp", u"", u"b@example.jp", u"line\r\nbreak",
                       u"body", u"", u"0", u"1", u"1", u"5");
    std::printf("outcome %d\n", static_cast<int>(outcome));
    return outcome == hikyaku::OutcomeBadRequest ? 0 : 1;
}
