// SPDX-License-Identifier: MIT
// The Windows Credential Manager (advapi32's Cred* calls): one generic credential per
// server and user, under the target name "Tansaku:smtp://<user>@<server>" (the user and
// the server with "%", "@" and "/" written as %25, %40 and %2F, so that no two pairs
// share a name). The password is the credential's blob in UTF-16, as Windows keeps its
// own generic passwords; the user name is the credential's, so that the Credential
// Manager's window shows it. Saved for this machine (CRED_PERSIST_LOCAL_MACHINE): it does
// not roam with the profile.

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <string>

#include "settings/secret_store_wincred.h"

namespace tansaku {

namespace {

// The largest password blob Windows keeps since Windows 7 (5 × 512 bytes; older headers
// still name 512).
constexpr std::size_t kMostBlobBytes = 5 * 512;

std::wstring wide(const std::u16string& text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::wstring escaped(const std::u16string& text) {
    std::wstring out;
    for (const char16_t c : text) {
        switch (c) {
            case u'%':
                out += L"%25";
                break;
            case u'@':
                out += L"%40";
                break;
            case u'/':
                out += L"%2F";
                break;
            default:
                out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

// The user name as the credential holds it. One the Credential Manager cannot hold is
// left out of the credential; it is still part of the target name.
std::wstring shownUserName(const std::u16string& user) {
    return user.size() <= CRED_MAX_USERNAME_LENGTH ? wide(user) : std::wstring();
}

class CredentialManagerStore final : public SecretStore {
  public:
    bool available() override {
        // A lookup of a name nobody saves: "not found" means there is a store to ask
        // (a process without a logon session, a service's, has none).
        PCREDENTIALW found = nullptr;
        if (::CredReadW(L"Tansaku:smtp://", CRED_TYPE_GENERIC, 0, &found)) {
            ::CredFree(found);
            return true;
        }
        return ::GetLastError() == ERROR_NOT_FOUND;
    }

    std::optional<SecretText> lookup(const SecretKey& key, bool* failed) override {
        if (failed) *failed = false;
        const std::wstring target = CredentialTargetName(key);
        PCREDENTIALW found = nullptr;
        if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
            if (::GetLastError() != ERROR_NOT_FOUND && failed) *failed = true;
            return std::nullopt;
        }
        // The manager finds target names without regard to case; a user name is the
        // user's exactly ("A@B" is not "a@b"), so the credential's own user name decides.
        if (shownUserName(key.user) != (found->UserName ? found->UserName : L"")) {
            ::CredFree(found);
            return std::nullopt;
        }
        SecretText password;
        if (found->CredentialBlob != nullptr) {
            password.text().assign(reinterpret_cast<const char16_t*>(found->CredentialBlob),
                                   found->CredentialBlobSize / sizeof(char16_t));
            // The copy the call made lives in this process: wiped before it is given back.
            ::SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
        }
        ::CredFree(found);
        return password;
    }

    bool store(const SecretKey& key, const SecretText& password) override {
        const std::u16string& text = password.text();
        if (text.size() * sizeof(char16_t) > kMostBlobBytes) return false;
        std::wstring target = CredentialTargetName(key);
        std::wstring user = shownUserName(key.user);
        std::wstring comment = L"Tansaku: SMTP";
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.Comment = comment.data();
        credential.CredentialBlobSize = static_cast<DWORD>(text.size() * sizeof(char16_t));
        credential.CredentialBlob =
            reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.data()));
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (!user.empty()) credential.UserName = user.data();
        return ::CredWriteW(&credential, 0) != FALSE;
    }

    bool remove(const SecretKey& key) override {
        const std::wstring target = CredentialTargetName(key);
        return ::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) ||
               ::GetLastError() == ERROR_NOT_FOUND;
    }
};

}  // namespace

std::wstring CredentialTargetName(const SecretKey& key) {
    return L"Tansaku:smtp://" + escaped(key.user) + L"@" + escaped(key.server);
}

std::unique_ptr<SecretStore> DesktopSecretStore() {
    return std::make_unique<CredentialManagerStore>();
}

}  // namespace tansaku
