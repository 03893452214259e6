// SPDX-License-Identifier: MIT
#include "app/frm_system/send_password.h"

#include "base/window/window_services.h"

namespace tansaku {

std::u16string PasswordPromptText(const SecretKey& key) {
    return key.user + u" (" + key.server + u") のパスワードを入力してください。";
}

bool PasswordForSend(SecretStore* store, const SecretKey& key, SecretText& password) {
    if (store) {
        // A null store, or one without an entry for this key, leads on to the prompt.
        if (auto saved = store->lookup(key)) {
            password = std::move(*saved);
            return true;
        }
    }
    std::u16string typed;
    const bool given =
        ui::services().askPassword({PasswordPromptText(key), PasswordPromptCaption}, typed);
    // This runs after a cancelled prompt too, so the return value, not `password`, tells the
    // caller whether to send.
    password = SecretText(std::move(typed));
    WipeText(typed);
    return given;
}

}  // namespace tansaku
