// SPDX-License-Identifier: MIT
// The Secret Service (GNOME Keyring, KWallet's Secret Service, KeePassXC, ...) through
// libsecret. The passwords go under a schema of this program's own, keyed by server and
// user, into the default collection (the login keyring). The library is loaded when the
// store is first asked, so that the program's faces that never ask do not map it at start.

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <QString>
#include <type_traits>

#include "settings/secret_store.h"

namespace tansaku {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {"org.tansaku.SmtpPassword",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

struct SecretCalls {
    decltype(&::secret_password_lookup_sync) lookup;
    decltype(&::secret_password_store_sync) store;
    decltype(&::secret_password_clear_sync) clear;
    decltype(&::secret_password_free) free;
    decltype(&::g_error_free) errorFree;
};

// Null when the library (or a call of it) is missing: then there is no store to ask.
const SecretCalls* secretCalls() {
    static const SecretCalls* const calls = []() -> const SecretCalls* {
        // Never closed: its main-loop sources and its connection outlive each call.
        void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static SecretCalls c;
        bool all = true;
        auto bind = [&](auto& call, const char* name) {
            call =
                reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            all = all && call != nullptr;
        };
        bind(c.lookup, "secret_password_lookup_sync");
        bind(c.store, "secret_password_store_sync");
        bind(c.clear, "secret_password_clear_sync");
        bind(c.free, "secret_password_free");
        bind(c.errorFree, "g_error_free");  // of GLib, which the library brings
        return all ? &c : nullptr;
    }();
    return calls;
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

class LibsecretStore final : public SecretStore {
  public:
    bool available() override {
        // A lookup of a key nobody saves: an error means there is no store to ask.
        const SecretCalls* secret = secretCalls();
        if (secret == nullptr) return false;
        GError* error = nullptr;
        gchar* found = secret->lookup(schema(), nullptr, &error, "server", "", "user", "", nullptr);
        if (found) secret->free(found);
        const bool ok = error == nullptr;
        if (error) secret->errorFree(error);
        return ok;
    }

    std::optional<SecretText> lookup(const SecretKey& key, bool* failed) override {
        if (failed) *failed = false;
        const SecretCalls* secret = secretCalls();
        if (secret == nullptr) {
            if (failed) *failed = true;
            return std::nullopt;
        }
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        gchar* found = secret->lookup(schema(), nullptr, &error, "server", server.c_str(), "user",
                                      user.c_str(), nullptr);
        if (error) {
            if (failed) *failed = true;
            secret->errorFree(error);
            return std::nullopt;
        }
        if (!found) return std::nullopt;
        QString text = QString::fromUtf8(found);
        secret->free(found);  // wipes the bytes it held
        SecretText password(text.toStdU16String());
        text.fill(QChar(u'\0'));
        return password;
    }

    bool store(const SecretKey& key, const SecretText& password) override {
        const SecretCalls* secret = secretCalls();
        if (secret == nullptr) return false;
        QByteArray bytes = QString::fromStdU16String(password.text()).toUtf8();
        const QString label =
            QStringLiteral("Tansaku SMTP: %1@%2")
                .arg(QString::fromStdU16String(key.user), QString::fromStdU16String(key.server));
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        const gboolean ok = secret->store(
            schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), bytes.constData(),
            nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
        bytes.fill('\0');
        if (error) secret->errorFree(error);
        return ok != FALSE;
    }

    bool remove(const SecretKey& key) override {
        const SecretCalls* secret = secretCalls();
        if (secret == nullptr) return false;
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        secret->clear(schema(), nullptr, &error, "server", server.c_str(), "user", user.c_str(),
                      nullptr);
        const bool ok = error == nullptr;
        if (error) secret->errorFree(error);
        return ok;
    }
};

}  // namespace

std::unique_ptr<SecretStore> DesktopSecretStore() { return std::make_unique<LibsecretStore>(); }

}  // namespace tansaku
