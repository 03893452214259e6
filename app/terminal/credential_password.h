// SPDX-License-Identifier: MIT
#pragma once
// The login password a service manager hands a scheduled send: the file "smtp-password" in
// the folder $CREDENTIALS_DIRECTORY names (systemd's LoadCredential=). The file holds the
// password in UTF-8; one line end at its end is not part of it.

#include <string>

#include "settings/mail_security.h"

namespace tansaku {

inline constexpr char CredentialsVariable[] = "CREDENTIALS_DIRECTORY";
inline constexpr char PasswordCredential[] = "smtp-password";

enum class CredentialAnswer {
    Absent,      // no folder given, or no such file in it: ask the other sources
    Read,        // `password` holds it
    Unreadable,  // the file is there but cannot be read (or is larger than any password)
};

// `directory` as the variable gives it (null when it is not set).
CredentialAnswer CredentialPassword(const char* directory, SecretText& password);

}  // namespace tansaku
