// SPDX-License-Identifier: MIT
#pragma once
// The desktop's secret store, where the mail password is kept instead of the settings
// file. One password per server and user name: a password saved for one server is never
// handed to another one typed into the main window.
//
//   SecretStore          what the program asks of a store
//   DesktopSecretStore   this platform's store (the Secret Service through libsecret on
//                        Linux; none where the build has no store)
//
// Every call reports its failure as data; none shows anything.

#include <memory>
#include <optional>
#include <string>

#include "settings/mail_security.h"

namespace tansaku {

struct SecretKey {
    std::u16string server;
    std::u16string user;
};

class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // Whether a store answers at all (a desktop session with a Secret Service).
    virtual bool available() = 0;
    // The saved password; empty when there is none. `failed` is set when the store could
    // not be asked (no store, locked and not unlocked, an error of the service).
    virtual std::optional<SecretText> lookup(const SecretKey& key, bool* failed = nullptr) = 0;
    // Saves (or replaces) the password; false when the store refused.
    virtual bool store(const SecretKey& key, const SecretText& password) = 0;
    // Forgets the password; true also when there was none.
    virtual bool remove(const SecretKey& key) = 0;
};

std::unique_ptr<SecretStore> DesktopSecretStore();

}  // namespace tansaku
