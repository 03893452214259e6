// SPDX-License-Identifier: MIT
#pragma once
// basSendEmail: running one send job, and the local computer's name for HELO.

#include <string>

namespace hikyaku {

// Makes the folder of the component's library file the current directory (it is not
// restored), then shows the send window modally and returns when it has closed. The
// job's request must have been recorded (TheSendJob().Begin).
void RunSendJob();

// The local computer's name (the host name), decoded from the code page; empty when it
// cannot be read.
std::u16string LocalComputerName();

// The platform's part (bas_send_email_posix.cpp, bas_send_email_win32.cpp):

// POSIX: the folder that holds the file this code was loaded from (the shared library,
// or the program when linked in statically); empty when it cannot be told.
std::string ComponentFolder();

// Makes the component's folder the current directory (and drive): empty when done, else
// the description of the failure.
std::u16string EnterComponentFolder();

}  // namespace hikyaku
