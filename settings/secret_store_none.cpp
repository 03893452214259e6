// SPDX-License-Identifier: MIT
// A build without a secret store: the dialog says so and every send asks for the
// password.

#include "settings/secret_store.h"

namespace tansaku {

namespace {

class NoSecretStore final : public SecretStore {
  public:
    bool available() override { return false; }
    std::optional<SecretText> lookup(const SecretKey&, bool* failed) override {
        if (failed) *failed = true;
        return std::nullopt;
    }
    bool store(const SecretKey&, const SecretText&) override { return false; }
    bool remove(const SecretKey&) override { return false; }
};

}  // namespace

std::unique_ptr<SecretStore> DesktopSecretStore() { return std::make_unique<NoSecretStore>(); }

}  // namespace tansaku
