// SPDX-License-Identifier: MIT
// The desktop's secret store for real: a Secret Service (GNOME Keyring) in a private
// D-Bus session that with_secret_service.sh starts. The store itself (save, read back,
// replace, forget, one password per server and user), then the settings dialog saving
// the password there and not in the file, and the main window's send reading it back.

#include "settings/secret_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <cstdlib>

#include "app/frm_system/send_password.h"
#include "base/window/recording_services.h"
#include "settings/mail_security.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_qt.h"
#include "tests/settings/dialog_test_support.h"

using namespace tansaku;

namespace {

class RealSecretStore : public testing::Test {
  protected:
    void SetUp() override {
        dialogtest::guiApp();
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "no private D-Bus session (run through with_secret_service.sh)";
        }
        store = DesktopSecretStore();
        if (!store->available()) GTEST_SKIP() << "the Secret Service does not answer";
        savedSecurity = MailSecurity;
    }
    void TearDown() override { MailSecurity = savedSecurity; }

    std::unique_ptr<SecretStore> store;
    MailSecurityRecord savedSecurity;
};

TEST_F(RealSecretStore, SavesReadsReplacesAndForgetsOnePasswordPerServerAndUser) {
    const SecretKey taro{u"smtp.example.jp", u"taro"};
    const SecretKey other{u"other.example.jp", u"taro"};
    EXPECT_FALSE(store->lookup(taro));
    ASSERT_TRUE(store->store(taro, SecretText(u"ひらけ-goma")));
    ASSERT_TRUE(store->store(other, SecretText(u"other")));
    bool failed = true;
    auto found = store->lookup(taro, &failed);
    ASSERT_TRUE(found);
    EXPECT_FALSE(failed);
    EXPECT_EQ(found->text(), u"ひらけ-goma");  // Japanese text survives the round trip

    ASSERT_TRUE(store->store(taro, SecretText(u"new")));
    EXPECT_EQ(store->lookup(taro)->text(), u"new");
    EXPECT_EQ(store->lookup(other)->text(), u"other");
    EXPECT_FALSE(store->lookup({u"smtp.example.jp", u"jiro"}));

    EXPECT_TRUE(store->remove(taro));
    EXPECT_FALSE(store->lookup(taro));
    EXPECT_TRUE(store->remove(taro));  // nothing left to forget is no failure
    EXPECT_EQ(store->lookup(other)->text(), u"other");
    store->remove(other);
}

struct NoMainWindow final : MailFieldsTarget {
    void setMailFields(const MailSettingsRecord&) override {}
};

TEST_F(RealSecretStore, TheDialogSavesThePasswordInTheStoreAndASendReadsItBack) {
    dialogtest::SettingsFolder folder;
    IniFilePath = folder.copyFixture("dialog_load.ini").toStdU16String();
    ui::RecordingServices services;
    ui::ScopedServices scope(services);
    NoMainWindow mainWindow;
    {
        SettingsDialogQt view(nullptr, nullptr);
        SettingsDialog dialog(view, mainWindow, u"", nullptr, store.get());
        view.setEvents(dialog);
        dialog.onLoad();
        frmSetting& form = view.form();
        EXPECT_FALSE(form.lblSecretStore->isVisibleTo(&form));
        EXPECT_TRUE(form.txtPassword->isEnabled());
        form.cboSecurity->setCurrentIndex(form.cboSecurity->findData("starttls"));
        form.txtUser->setText("taro@example.jp");
        form.txtPassword->setText("hiraku-goma");
        dialog.onButton(0);
        ASSERT_TRUE(dialog.saved());
    }
    const QByteArray file = folder.bytes();
    EXPECT_TRUE(file.contains("SmtpSecurity=starttls\r\n"));
    EXPECT_TRUE(file.contains("SmtpUser=taro@example.jp\r\n"));
    EXPECT_FALSE(file.contains("hiraku-goma"));
    const SecretKey key{u"mail.example.jp", u"taro@example.jp"};
    ASSERT_TRUE(store->lookup(key));
    EXPECT_EQ(store->lookup(key)->text(), u"hiraku-goma");

    // The next opening shows it (hidden), and a send takes it without asking.
    {
        SettingsDialogQt view(nullptr, nullptr);
        SettingsDialog dialog(view, mainWindow, u"", nullptr, store.get());
        view.setEvents(dialog);
        dialog.onLoad();
        EXPECT_EQ(view.password().text(), u"hiraku-goma");
        EXPECT_EQ(view.form().txtPassword->echoMode(), QLineEdit::Password);
    }
    SecretText password;
    ASSERT_TRUE(PasswordForSend(store.get(), key, password));
    EXPECT_EQ(password.text(), u"hiraku-goma");
    EXPECT_TRUE(services.passwordPrompts.empty());
    for (const auto& box : services.boxes)
        EXPECT_FALSE(QString::fromStdU16String(box.text).contains("hiraku-goma"));
    store->remove(key);
}

}  // namespace

// Run without any session bus: the real store says it is not there, and a send asks.
TEST(NoSecretService, TheStoreSaysItIsNotThereAndTheSendAsks) {
    dialogtest::guiApp();
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus is present";
    auto store = DesktopSecretStore();
    EXPECT_FALSE(store->available());
    bool failed = false;
    EXPECT_FALSE(store->lookup({u"smtp.example.jp", u"taro"}, &failed));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(store->store({u"smtp.example.jp", u"taro"}, SecretText(u"x")));

    ui::RecordingServices services;
    ui::ScopedServices scope(services);
    services.passwordAnswer = u"typed";
    SecretText password;
    ASSERT_TRUE(PasswordForSend(store.get(), {u"smtp.example.jp", u"taro"}, password));
    EXPECT_EQ(password.text(), u"typed");
    ASSERT_EQ(services.passwordPrompts.size(), 1u);
    EXPECT_EQ(services.passwordPrompts[0].text, PasswordPromptText({u"smtp.example.jp", u"taro"}));
}
