// SPDX-License-Identifier: MIT
#pragma once
// The result of one SendEmail call (signed 32-bit).

#include <cstdint>

namespace hikyaku {

enum SendOutcomeCode : std::int32_t {
    OutcomeSent = 0,                  // the server answered the end-of-data line with 2xx
    OutcomeNotSent = 1,               // watchdog, window closed, socket start-up, never started
    OutcomeReceiveFailed = 2,         // a read notice carried an error or recv failed
    OutcomeServerClosed = 3,          // the server closed the connection
    OutcomeSendFailed = 4,            // a command or message line could not be sent, or an
                                      // attachment changed or became unreadable while sent
    OutcomeBadGreeting = 5,           // greeting not 220
    OutcomeHeloRefused = 6,           // reply to HELO not 250
    OutcomeRecipientRefused = 7,      // MAIL FROM or a RCPT TO but the last not 250
    OutcomeLastRecipientRefused = 8,  // the last RCPT TO not 250
    OutcomeDataRefused = 9,           // reply to DATA not 354
    OutcomeNoConnection = 10,         // socket not made or connection failed
    OutcomeMessageRefused = 11,       // the reply to the end-of-data line did not begin with 2
    OutcomeBadRequest = 12,           // unsafe request text or unreadable attachment; nothing sent
    OutcomeNotSecure = 13,            // the secure connection could not be made
    OutcomeLoginFailed = 14,          // the login was refused, or no usable method is offered
};

}  // namespace hikyaku
