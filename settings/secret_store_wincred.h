// SPDX-License-Identifier: MIT
#pragma once
// The Credential Manager's form of the secret store (secret_store_wincred.cpp): the name
// under which a server and user's password is kept, for the test that reads it back
// through the system's own calls.

#include <string>

#include "settings/secret_store.h"

namespace tansaku {

// "Tansaku:smtp://<user>@<server>", with "%", "@" and "/" of either written as %25, %40
// and %2F.
std::wstring CredentialTargetName(const SecretKey& key);

}  // namespace tansaku
