// SPDX-License-Identifier: MIT
#pragma once
// The twelve texts of one SendEmail call, in argument order, and the options the caller
// set beside them.

#include <string>

#include "send_options.h"  // beside this file, in the sources and once installed

namespace hikyaku {

struct SendRequest {
    std::u16string SmtpServer;    // host name or dotted IPv4 address
    std::u16string SmtpPort;      // decimal text; its low 16 bits are the port
    std::u16string SmtpFrom;      // envelope sender and From address
    std::u16string SmtpFromName;  // From display name, may be empty
    std::u16string SmtpTo;        // recipients separated by ";"
    std::u16string SmtpSubject;
    std::u16string SmtpMessage;       // body, lines separated by CR LF
    std::u16string SmtpFile;          // attachment paths separated by ","; empty for none
    std::u16string PopupMessageFlag;  // message boxes on when it reads as the number 1
    std::u16string AutoRun;           // exactly "1": start without a button press
    std::u16string AutoExit;          // exactly "1": close the window when the job ends
    std::u16string TimedOut;          // watchdog period in seconds
    SendOptions Options;              // set through the class's properties, not an argument
    // Exactly "1": the terminal form writes its lines to standard error even when that is
    // no terminal (a host that shows or logs them); otherwise only to a terminal.
    std::u16string StatusLines;
};

}  // namespace hikyaku
