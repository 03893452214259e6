// SPDX-License-Identifier: MIT
#pragma once
// The password for one send, when the settings name a user to log in as: the one the
// desktop's secret store keeps for this server and user, else asked for in a small
// modal prompt (through the window services: a dialog with a display, the terminal
// without echo without one). The stored password of one server is never offered to
// another: a server typed into the main window that differs from the saved one is asked
// for.

#include <string>

#include "settings/mail_security.h"
#include "settings/secret_store.h"

namespace tansaku {

// The prompt's texts (neither holds the password).
std::u16string PasswordPromptText(const SecretKey& key);
inline constexpr char16_t PasswordPromptCaption[] = u"パスワード - Tansaku";

// True with the password; false when none is stored and the user cancelled the prompt
// (or nobody can be asked). `store` may be null.
bool PasswordForSend(SecretStore* store, const SecretKey& key, SecretText& password);

}  // namespace tansaku
