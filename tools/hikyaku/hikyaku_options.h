// SPDX-License-Identifier: MIT
#pragma once
// The command line of the hikyaku program, read into the twelve texts of one SendEmail
// call, and the help text. Pure where it can be: parseArguments touches no file; the two
// helpers after it read the body file and make attachment paths absolute. All text is
// UTF-16; the platform parts (options_posix.cpp, options_win32.cpp) open the files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/smtp/send_request.h"

namespace hikyaku::cli {

// Exit statuses of the program besides the send outcomes 0-14.
constexpr int ExitUsage = 64;         // bad command line
constexpr int ExitNoInput = 66;       // --body-file or --password-file cannot be read, or
                                      // the password file is open to its group or others
constexpr int ExitUnavailable = 69;   // no window can be made (Windows without a desktop)
constexpr int ExitCannotRecord = 73;  // --register / --unregister failed

enum class WindowChoice { Automatic, Gui, NoGui };
enum class Action { Send, Help, Version, Register, Unregister };

struct Options {
    Action action = Action::Send;
    SendRequest request;          // SmtpMessage holds --body; AutoRun and AutoExit are "1"
    std::u16string bodyFile;      // --body-file, empty when not given
    std::u16string passwordFile;  // --password-file, empty when not given
    WindowChoice window = WindowChoice::Automatic;
};

struct ParseResult {
    std::optional<Options> options;
    std::u16string error;  // why the command line was refused, when options is empty
};

// `arguments` without the program name.
ParseResult parseArguments(const std::vector<std::u16string>& arguments);

std::u16string usageText();
std::u16string helpText();
// "hikyaku" and the release, one line.
std::u16string versionText();

// LF and CR LF line ends become CR LF.
std::u16string toCrLf(std::u16string_view text);

// The text of a body file's bytes: UTF-8, a leading byte-order mark dropped, line ends as
// CR LF. The bytes are let go before the text is made, so that only one copy of it is
// held as UTF-16.
std::u16string bodyFileText(std::string bytes);

// The body file's text (UTF-8, a leading byte-order mark dropped, line ends as CR LF).
// Empty optional and a message in `error` when it cannot be read; only a file on disk is
// read (a device or a pipe never ends, or waits for a writer).
std::optional<std::u16string> readBodyFile(const std::u16string& path, std::u16string* error);

// The password from `path`: its first line, without the line end. Refused (empty optional,
// a message in `error`) when the file is not a regular file or, on POSIX systems, when
// anyone but its owner may read or write it.
std::optional<std::u16string> readPasswordFile(const std::u16string& path, std::u16string* error);

// Each ","-separated path that is relative is made absolute against `folder`; empty
// pieces and absolute paths stay as they are, so the job can name them.
std::u16string absoluteAttachments(std::u16string_view list, const std::u16string& folder);

// `path` made absolute against the current folder (unchanged when it is absolute).
std::u16string absolutePath(const std::u16string& path);

// The current folder.
std::u16string currentFolder();

}  // namespace hikyaku::cli
