// SPDX-License-Identifier: MIT
#pragma once
// A secret store in memory for the dialog and main-window tests: it can be absent
// (answers nothing, as a session without a Secret Service), refuse to save, and it
// records what was asked of it.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/secret_store.h"

namespace testsupport {

class FakeSecretStore final : public tansaku::SecretStore {
  public:
    using Key = std::pair<std::u16string, std::u16string>;  // server, user

    bool available() override { return present; }
    std::optional<tansaku::SecretText> lookup(const tansaku::SecretKey& key,
                                              bool* failed) override {
        lookups.push_back({key.server, key.user});
        if (failed) *failed = !present || locked;
        if (!present || locked) return std::nullopt;
        const auto found = saved.find({key.server, key.user});
        if (found == saved.end()) return std::nullopt;
        return tansaku::SecretText(found->second);
    }
    bool store(const tansaku::SecretKey& key, const tansaku::SecretText& password) override {
        if (!present || refuses) return false;
        saved[{key.server, key.user}] = password.text();
        return true;
    }
    bool remove(const tansaku::SecretKey& key) override {
        if (!present || refuses) return false;
        saved.erase({key.server, key.user});
        return true;
    }

    bool present = true;
    bool refuses = false;
    bool locked = false;  // lookups fail (a keyring whose unlock was dismissed)
    std::map<Key, std::u16string> saved;
    std::vector<Key> lookups;
};

}  // namespace testsupport
