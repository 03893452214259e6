// SPDX-License-Identifier: MIT
#pragma once
// The hikyaku program's platform parts (program_posix.cpp, program_win32.cpp) beside its
// contract (main.cpp): the entry point of each platform hands the arguments, as text, to
// runProgram; runProgram calls back for what the platform does its own way.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hikyaku/hikyaku_options.h"

namespace hikyaku::cli {

// The whole program after its entry point: `arguments` without the program name; the
// result is the exit status.
int runProgram(const std::vector<std::u16string>& arguments);

// Standard output and standard error. A write that fails (a reader that went away) is
// let go: it never ends the send.
void writeOutput(std::u16string_view text);
void writeError(std::u16string_view text);

// The password asked for on the console or terminal, without echo; empty optional when
// there is none to ask on.
std::optional<std::u16string> askPassword(const std::u16string& user);

// HIKYAKU_PASSWORD, taken out of the environment so that nothing this process starts
// inherits it; empty optional when it is not set.
std::optional<std::u16string> takePasswordFromEnvironment();

// Makes the process one of which no core dump is made (Linux: not dumpable) until what it
// returns goes, which puts the earlier setting back: while the program holds a password.
std::shared_ptr<void> keepOutOfCoreDumps();

// --register / --unregister: says what was done and gives the exit status.
int recordRegistration(bool registering);

// Readies the process for the send window the command line chose. What `scope` holds
// must live until SendEmail has returned. `refused`: no send can be made here (it has been
// said on standard error), and the exit status to end with.
struct SendReadiness {
    std::shared_ptr<void> scope;
    std::optional<int> refused;
};
SendReadiness prepareSend(WindowChoice choice);

}  // namespace hikyaku::cli
