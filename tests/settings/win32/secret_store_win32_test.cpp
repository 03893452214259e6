// SPDX-License-Identifier: MIT
// The secret store on Windows: the real Credential Manager of Wine's prefix (advapi32's
// Cred* calls), each credential read back through the system's own CredReadW too.

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <memory>
#include <string>

#include "settings/secret_store.h"
#include "settings/secret_store_wincred.h"

using tansaku::SecretKey;
using tansaku::SecretText;

namespace {

// Names of this process's own: the cases run in parallel in one prefix, whose
// credentials every process of the user shares.
std::u16string unique(const std::u16string& text) {
    const std::string pid = std::to_string(GetCurrentProcessId());
    return text + u"-" + std::u16string(pid.begin(), pid.end());
}

std::u16string lookedUp(tansaku::SecretStore& store, const SecretKey& key, bool* failed = nullptr) {
    const std::optional<SecretText> found = store.lookup(key, failed);
    return found ? found->text() : u"(none)";
}

class CredentialStore : public testing::Test {
  protected:
    void TearDown() override {
        for (const SecretKey& key : keys) store->remove(key);
    }
    SecretKey key(const std::u16string& server, const std::u16string& user) {
        keys.push_back({unique(server), user});
        return keys.back();
    }

    std::unique_ptr<tansaku::SecretStore> store = tansaku::DesktopSecretStore();
    std::vector<SecretKey> keys;
};

TEST_F(CredentialStore, SavesReplacesForgetsAndTellsMissingFromFailed) {
    ASSERT_TRUE(store->available());
    const SecretKey yamada = key(u"mail.example.jp", u"山田@example.jp");
    bool failed = true;
    EXPECT_EQ(lookedUp(*store, yamada, &failed), u"(none)");
    EXPECT_FALSE(failed) << "a password never saved is no failure";

    ASSERT_TRUE(store->store(yamada, SecretText(u"秘密のパス word 1")));
    EXPECT_EQ(lookedUp(*store, yamada, &failed), u"秘密のパス word 1");
    EXPECT_FALSE(failed);

    // As the system keeps it: one generic credential, the user's name shown, the
    // password in UTF-16, nothing of it in the target name.
    const std::wstring target = tansaku::CredentialTargetName(yamada);
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(credential->UserName), L"山田@example.jp");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(credential->CredentialBlob),
                           credential->CredentialBlobSize / sizeof(wchar_t)),
              L"秘密のパス word 1");
    EXPECT_EQ(target.find(L"秘密"), std::wstring::npos);
    CredFree(credential);

    // A second save replaces the first.
    ASSERT_TRUE(store->store(yamada, SecretText(u"second")));
    EXPECT_EQ(lookedUp(*store, yamada), u"second");

    ASSERT_TRUE(store->remove(yamada));
    EXPECT_EQ(lookedUp(*store, yamada, &failed), u"(none)");
    EXPECT_FALSE(failed);
    EXPECT_FALSE(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_TRUE(store->remove(yamada)) << "forgetting what is not there succeeds";
}

// One password per server and user: never handed to another server or another user,
// however the two names split around "@", "/" and "%".
TEST_F(CredentialStore, APasswordBelongsToItsServerAndUserOnly) {
    const SecretKey pairs[] = {
        key(u"mail.example.jp", u"a@b"),   key(u"b@mail.example.jp", u"a"),
        key(u"mail.example.jp", u"a"),     key(u"other.example.jp", u"a@b"),
        key(u"mail.example.jp", u"a%40b"), key(u"mail.example.jp", u"a/b"),
        key(u"mail.example.jp", u""),
    };
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        ASSERT_TRUE(store->store(pairs[i], SecretText(u"password " + std::u16string(1, u'0' + i))));
    }
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        EXPECT_EQ(lookedUp(*store, pairs[i]), u"password " + std::u16string(1, u'0' + i)) << i;
    }
    EXPECT_EQ(lookedUp(*store, {pairs[0].server, u"A@B"}), u"(none)")
        << "the Credential Manager finds target names without regard to case; the user "
           "name still counts exactly";
}

TEST_F(CredentialStore, APasswordTooLongForTheManagerIsRefusedAndTheOldOneKept) {
    const SecretKey k = key(u"mail.example.jp", u"long");
    ASSERT_TRUE(store->store(k, SecretText(u"kept")));
    // The manager keeps at most 2,560 bytes: 1,280 UTF-16 units.
    EXPECT_TRUE(store->store(k, SecretText(std::u16string(1280, u'x'))));
    EXPECT_EQ(lookedUp(*store, k), std::u16string(1280, u'x'));
    EXPECT_FALSE(store->store(k, SecretText(std::u16string(1281, u'x'))));
    EXPECT_EQ(lookedUp(*store, k), std::u16string(1280, u'x'));
}

}  // namespace
