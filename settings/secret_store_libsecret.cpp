// The Secret Service (GNOME Keyring, KWallet's Secret Service, KeePassXC, ...) through
// libsecret. The passwords go under a schema of this program's own, keyed by server and
// user, into the default collection (the login keyring).

#include <libsecret/secret.h>

#include <QString>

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

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toUtf8().toStdString();
}

class LibsecretStore final : public SecretStore {
  public:
    bool available() override {
        // A lookup of a key nobody saves: an error means there is no store to ask.
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "server", "", "user",
                                                   "", nullptr);
        if (found) secret_password_free(found);
        const bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;
    }

    std::optional<SecretText> lookup(const SecretKey& key, bool* failed) override {
        if (failed) *failed = false;
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "server",
                                                   server.c_str(), "user", user.c_str(), nullptr);
        if (error) {
            if (failed) *failed = true;
            g_error_free(error);
            return std::nullopt;
        }
        if (!found) return std::nullopt;
        QString text = QString::fromUtf8(found);
        secret_password_free(found);  // wipes the bytes it held
        SecretText password(text.toStdU16String());
        text.fill(QChar(u'\0'));
        return password;
    }

    bool store(const SecretKey& key, const SecretText& password) override {
        QByteArray bytes = QString::fromStdU16String(password.text()).toUtf8();
        const QString label =
            QStringLiteral("Tansaku SMTP: %1@%2")
                .arg(QString::fromStdU16String(key.user), QString::fromStdU16String(key.server));
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        const gboolean ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), bytes.constData(),
            nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
        bytes.fill('\0');
        if (error) g_error_free(error);
        return ok != FALSE;
    }

    bool remove(const SecretKey& key) override {
        GError* error = nullptr;
        const std::string server = utf8(key.server);
        const std::string user = utf8(key.user);
        secret_password_clear_sync(schema(), nullptr, &error, "server", server.c_str(), "user",
                                   user.c_str(), nullptr);
        const bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;
    }
};

}  // namespace

std::unique_ptr<SecretStore> DesktopSecretStore() { return std::make_unique<LibsecretStore>(); }

}  // namespace tansaku
