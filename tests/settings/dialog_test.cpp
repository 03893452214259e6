// SPDX-License-Identifier: MIT
// The mail settings dialog: its logic through a test view (load from the file, the
// checks, the save, Cancel and the close box), and the Qt dialog frmSetting under the
// offscreen platform (controls, tab order, proportions, keys, focus, the about box).

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <optional>

#include "base/text/cp932.h"
#include "base/window/recording_services.h"
#include "settings/about_box_qt.h"
#include "settings/mail_security.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_qt.h"
#include "tests/settings/dialog_test_support.h"
#include "tests/support/fake_secret_store.h"

using dialogtest::RecordingMainWindow;
using dialogtest::SettingsFolder;
using tansaku::MailSettingsRecord;
using tansaku::SettingsDialog;
using tansaku::SettingsField;
using tansaku::ui::MessageIcon;

namespace tansaku {

// For the checks and their messages (found by argument-dependent lookup).
bool operator==(const MailSettingsRecord& a, const MailSettingsRecord& b) {
    // Every comparison is on the exact text, with no trimming and no numeric reading of the port,
    // so a port of 0025 differs from 25. Tests that expect trimming or unchanged text depend on
    // this strictness.
    return a.SmtpServer == b.SmtpServer && a.SmtpPort == b.SmtpPort && a.From == b.From &&
           a.To == b.To && a.Subject == b.Subject;
}

// Joins the five values with bars as UTF-8, so a failed comparison prints readable Japanese text.
// The limits test also streams a record directly to name the case that failed.
std::ostream& operator<<(std::ostream& out, const MailSettingsRecord& r) {
    return out << QString::fromStdU16String(r.SmtpServer + u"|" + r.SmtpPort + u"|" + r.From +
                                            u"|" + r.To + u"|" + r.Subject)
                      .toStdString();
}

}  // namespace tansaku

namespace {

// The confirmation shown at the end of a save. Tests that cause a warning box as well expect this
// one last.
const QString ChangedMessage = QStringLiteral("設定が変更されました！");

// The dialog as the logic sees it, without widgets.
class TestSettingsView final : public tansaku::SettingsDialogView {
  public:
    void setCaption(const std::u16string& text) override { caption = text; }
    void setFieldText(SettingsField field, const std::u16string& text) override {
        fields[field] = text;
    }
    // A field that was never set reads as empty text. The lookup goes through find because the
    // method is const and the map's operator[] would insert the missing key.
    std::u16string fieldText(SettingsField field) const override {
        const auto found = fields.find(field);
        return found == fields.end() ? std::u16string() : found->second;
    }
    // Calls are appended rather than overwritten, so a test can tell one focus change from
    // several, and see their order.
    void focusField(SettingsField field) override { focused.push_back(field); }
    void setSecurityMode(const std::u16string& mode) override { security = mode; }
    std::u16string securityMode() const override { return security; }
    void setUserName(const std::u16string& text) override { user = text; }
    std::u16string userName() const override { return user; }
    void focusUserName() override { userFocused = true; }
    // Unwrapped to plain text here, and wrapped again in password(), so that tests can set and
    // compare the password as an ordinary string.
    void setPassword(const tansaku::SecretText& text) override { passwordText = text.text(); }
    tansaku::SecretText password() const override { return tansaku::SecretText(passwordText); }
    void setMailCharset(const std::u16string& text) override { charset = text; }
    std::u16string mailCharset() const override { return charset; }
    void setSecretStoreAvailable(bool available) override { storeShown = available; }
    void showAboutBox() override { ++aboutShows; }
    // Only counts the request. The view does not call onQueryUnload back, so a test drives the
    // close box and the buttons as separate paths.
    void close() override { ++closes; }

    // Plays the user typing into the five boxes. The security mode, user name, password and
    // charset stay as onLoad left them, so a save after this call still carries the loaded values
    // for those.
    void fill(const MailSettingsRecord& values) {
        fields[SettingsField::SmtpServer] = values.SmtpServer;
        fields[SettingsField::SmtpPort] = values.SmtpPort;
        fields[SettingsField::From] = values.From;
        fields[SettingsField::To] = values.To;
        fields[SettingsField::Subject] = values.Subject;
    }

    std::u16string caption;
    std::map<SettingsField, std::u16string> fields;
    std::vector<SettingsField> focused;
    std::u16string security;
    std::u16string user;
    bool userFocused = false;
    std::u16string passwordText;
    std::u16string charset;
    // Empty until the dialog reports on the store, so a test can tell "told that there is none"
    // from "never told".
    std::optional<bool> storeShown;
    int aboutShows = 0;
    int closes = 0;
};

// Must match the contents of dialog_load.ini. The full-width letters in the subject also check
// that the text is decoded from the file correctly.
const MailSettingsRecord FixtureValues = {u"mail.example.jp", u"587", u"taro@example.jp",
                                          u"hanako@example.jp;jiro@example.jp",
                                          u"月次報告（ＰＣ情報）"};
// Differs from the fixture file in all five values, so a dialog that showed memory instead of the
// file would fail on each of them. It also marks memory that no save has touched.
const MailSettingsRecord InMemory = {u"memory.example.jp", u"2525", u"mem@example.jp",
                                     u"mem-to@example.jp", u"未保存の件名"};

// The logic over a test view, with the fixture file as the settings file in force.
class SettingsDialogLogic : public testing::Test {
  protected:
    // The folder member was constructed before this runs and has already remembered the previous
    // IniFilePath and MailSettings, so overwriting them here is undone when the fixture is
    // destroyed. The original bytes are read after the copy and serve as the reference for
    // "nothing was written".
    void SetUp() override {
        dialogtest::guiApp();
        tansaku::IniFilePath = folder.copyFixture("dialog_load.ini").toStdU16String();
        tansaku::MailSettings = InMemory;
        original = folder.bytes();
    }

    // Declaration order matters from here on: scope refers to services, and dialog is built from
    // view, mainWindow and a path in folder, so each must be constructed before its user.
    // Destruction runs in reverse, which puts the global settings back last.
    SettingsFolder folder;
    QByteArray original;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope{services};
    RecordingMainWindow mainWindow;
    TestSettingsView view;
    int helpCalls = 0;
    // The path given here is used only when IniFilePath is empty at load time. No secret store is
    // passed, and the callback counts the requests for help.
    SettingsDialog dialog{view, mainWindow, folder.path("unused.ini").toStdU16String(),
                          [this] { ++helpCalls; }};
};

// Loading goes one way, from the file to the view. The values in memory must stay as they were
// until a save, otherwise Cancel would have something to undo.
TEST_F(SettingsDialogLogic, LoadShowsTheFileNotTheValuesInMemory) {
    dialog.onLoad();
    EXPECT_EQ(view.caption, u"設定 - Tansaku");
    MailSettingsRecord shown;
    shown.SmtpServer = view.fieldText(SettingsField::SmtpServer);
    shown.SmtpPort = view.fieldText(SettingsField::SmtpPort);
    shown.From = view.fieldText(SettingsField::From);
    shown.To = view.fieldText(SettingsField::To);
    shown.Subject = view.fieldText(SettingsField::Subject);
    EXPECT_EQ(shown, FixtureValues);
    EXPECT_EQ(tansaku::MailSettings, InMemory);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(view.closes, 0);
}

TEST_F(SettingsDialogLogic, LoadKeepsTheFileStartUpNamedAndNamesOneWhenThereIsNone) {
    const std::filesystem::path chosen = tansaku::IniFilePath;
    dialog.onLoad();
    EXPECT_EQ(tansaku::IniFilePath, chosen);

    // An empty path stands for a start-up that found no settings file. The second load must then
    // take the path given to the constructor.
    tansaku::IniFilePath.clear();
    dialog.onLoad();
    EXPECT_EQ(tansaku::IniFilePath, folder.path("unused.ini").toStdU16String());
    // The first load had put mail.example.jp in this field, so the empty text shows that the
    // second load really overwrote it instead of leaving the old value.
    EXPECT_EQ(view.fieldText(SettingsField::SmtpServer), u"");  // no such file yet
}

// Shared by the seven port rows that are not blank. A blank port has a message of its own.
const QString PortRefused = QStringLiteral("ポートには 1～65535 の番号を指定してください。");

// One refused input: the text typed, the message expected and the field that must get the focus.
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BlankCase {
    const char* name;
    MailSettingsRecord typed;
    QString message;
    SettingsField focus;
};

class SettingsDialogBlank : public SettingsDialogLogic,
                            public testing::WithParamInterface<BlankCase> {};

// Each row is judged by what it must not do as much as by its message: after the refusal the file,
// the memory and the main window are all unchanged and the dialog stays open.
TEST_P(SettingsDialogBlank, ShowsTheFirstRefusedFieldsMessageFocusesItAndSavesNothing) {
    const BlankCase& row = GetParam();
    dialog.onLoad();
    view.fill(row.typed);
    dialog.onButton(0);

    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), row.message);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].caption), "Tansaku");
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Exclamation);
    // Comparing the whole vector demands exactly one focus change. A dialog that went on checking
    // after the first refusal would add a second entry or a second box.
    EXPECT_EQ(view.focused, std::vector<SettingsField>{row.focus});
    EXPECT_EQ(view.closes, 0);
    EXPECT_FALSE(dialog.saved());
    EXPECT_EQ(folder.bytes(), original);
    EXPECT_EQ(tansaku::MailSettings, InMemory);
    EXPECT_TRUE(mainWindow.updates.empty());
}

// Several rows have more than one bad field and so pin the order of the checks: server, port,
// sender, recipients, subject. The last row shows that blank and length checks run together field
// by field: the sender of 255 bytes is reported before the blank subject. Lengths count bytes, so
// 128 kanji make 256 bytes and are refused although they are fewer than 254 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsDialogBlank,
    testing::Values(
        BlankCase{"AllBlank", {}, "SMTPサーバを指定してください。", SettingsField::SmtpServer},
        BlankCase{"ServerOnlySpaces",
                  {u"   ", u"25", u"a@example.jp", u"b@example.jp", u"件名"},
                  "SMTPサーバを指定してください。",
                  SettingsField::SmtpServer},
        BlankCase{"PortBlank",
                  {u"mail", u"", u"a@example.jp", u"b@example.jp", u"件名"},
                  "サーバのポートを指定してください。",
                  SettingsField::SmtpPort},
        BlankCase{"SenderAndRecipientsBlank",
                  {u"mail", u"25", u"", u" ", u"件名"},
                  "送信者アドレスを指定してください。",
                  SettingsField::From},
        BlankCase{"RecipientsBlank",
                  {u"mail", u"25", u"a@example.jp", u"", u""},
                  "宛先アドレスを指定してください。",
                  SettingsField::To},
        BlankCase{"SubjectIdeographicSpaces",
                  {u"mail", u"25", u"a@example.jp", u"b@example.jp", u"\u3000 \u3000"},
                  "件名を指定してください。",
                  SettingsField::Subject},
        // A port the send could not use is refused here, never saved (68061 would wrap
        // round to 2525).
        BlankCase{"PortZero",
                  {u"mail", u"0", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortPast65535",
                  {u"mail", u"65536", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortThatWouldWrap",
                  {u"mail", u"68061", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortNegative",
                  {u"mail", u"-25", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortName",
                  {u"mail", u"smtp", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortFullWidth",
                  {u"mail", u"２５", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        BlankCase{"PortWithSpaceInside",
                  {u"mail", u"2 5", u"a@x.jp", u"b@x.jp", u"s"},
                  PortRefused,
                  SettingsField::SmtpPort},
        // The file gives back 254 bytes of code page 932: a longer value is refused before
        // anything is written, naming its field.
        BlankCase{
            "ServerTooLong",
            {std::u16string(255, u'm'), u"25", u"a@x.jp", u"b@x.jp", u"s"},
            "「サーバ」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 文字）までです。",
            SettingsField::SmtpServer},
        BlankCase{"RecipientsTooLong",
                  {u"mail", u"25", u"a@x.jp", std::u16string(300, u'b'), u"s"},
                  "「宛先アドレス」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 "
                  "文字）までです。",
                  SettingsField::To},
        BlankCase{
            "SubjectOf128Kanji",
            {u"mail", u"25", u"a@x.jp", u"b@x.jp", std::u16string(128, u'月')},
            "「件名」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 文字）までです。",
            SettingsField::Subject},
        BlankCase{"SenderTooLongBeforeABlankSubject",
                  {u"mail", u"25", std::u16string(255, u'a'), u"b@x.jp", u""},
                  "「送信者アドレス」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 "
                  "文字）までです。",
                  SettingsField::From}),
    [](const testing::TestParamInfo<BlankCase>& info) { return info.param.name; });

// Both the ASCII space and the ideographic space U+3000 are removed, also when mixed. Spaces
// between words stay, and a text of nothing but spaces becomes empty, which is why such input is
// refused as blank.
TEST(SettingsText, TrimRemovesSpacesAndIdeographicSpacesAtBothEndsOnly) {
    EXPECT_EQ(tansaku::TrimSettingsText(u"  a b  "), u"a b");
    EXPECT_EQ(tansaku::TrimSettingsText(u"\u3000件 名\u3000 "), u"件 名");
    EXPECT_EQ(tansaku::TrimSettingsText(u"\t25\t"), u"\t25\t");  // only spaces count
    EXPECT_EQ(tansaku::TrimSettingsText(u" \u3000 "), u"");
    EXPECT_EQ(tansaku::TrimSettingsText(u""), u"");
}

// Each value has blanks at one or both ends, in both kinds. The recipients and the subject also
// have a space inside, which must survive the save.
const MailSettingsRecord Padded = {u"  smtp.example.jp ", u" 25", u"\u3000sender@example.jp",
                                   u" a@example.jp; b@example.jp  ", u"  新しい 件名\u3000"};
const MailSettingsRecord Trimmed = {u"smtp.example.jp", u"25", u"sender@example.jp",
                                    u"a@example.jp; b@example.jp", u"新しい 件名"};

// Follows one save through its four results: the file, MailSettings, the main window and the
// confirmation. All of them must carry the trimmed text, not what was typed.
TEST_F(SettingsDialogLogic, SaveWritesTrimmedValuesIntoTheFileMemoryAndTheMainWindow) {
    dialog.onLoad();
    view.fill(Padded);
    dialog.onButton(0);

    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].caption), "Tansaku");
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(tansaku::MailSettings, Trimmed);
    ASSERT_EQ(mainWindow.updates.size(), 1u);
    EXPECT_EQ(mainWindow.updates[0], Trimmed);
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(dialog.saved());

    const QByteArray file = folder.bytes();
    EXPECT_TRUE(file.contains("SmtpServer=smtp.example.jp\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("SmtpPort=25\r\n"));
    EXPECT_TRUE(file.contains("From=sender@example.jp\r\n"));
    EXPECT_TRUE(file.contains("To=a@example.jp; b@example.jp\r\n"));
    // The file is in code page 932, so the expected subject is encoded before the bytes are
    // searched. A search for the UTF-8 text would not find it.
    EXPECT_TRUE(
        file.contains(("Subject=" + hikyaku::cp932::encode(u"新しい 件名") + "\r\n").c_str()));
    // The rest of the file is as it was.
    EXPECT_TRUE(file.startsWith(original.left(original.indexOf("[Tansaku]"))));
    EXPECT_TRUE(file.contains("SysInfoPath=/opt/tools/sysinfo\r\n"));

    // The next opening shows what was saved.
    TestSettingsView again;
    // The constructor's path can be empty here because IniFilePath still names the saved file. A
    // fresh view makes sure that the text comes from the file and not from the earlier typing.
    SettingsDialog next(again, mainWindow, u"", nullptr);
    next.onLoad();
    EXPECT_EQ(again.fieldText(SettingsField::Subject), u"新しい 件名");
}

// The longest values the file gives back whole, and the ports at the ends of the range,
// are saved and read back as they were typed.
TEST_F(SettingsDialogLogic, ValuesAtTheLimitsAreSavedAndComeBackWhole) {
    // The first row reaches 254 bytes in three ways: 254 ASCII letters, 127 kanji at two bytes
    // each, and 126 kanji plus two letters (252 + 2). The other rows hold the highest port and a
    // port with leading zeros, which must come back as 0025 and not be rewritten as 25.
    const MailSettingsRecord cases[] = {
        {std::u16string(254, u'm'), u"1", u"a@x.jp", std::u16string(127, u'宛'),
         std::u16string(126, u'月') + u"ab"},
        {u"mail", u"65535", u"a@x.jp", u"b@x.jp", u"s"},
        {u"mail", u"0025", u"a@x.jp", u"b@x.jp", u"s"},
    };
    // One dialog serves all rows, so the boxes are cleared and the file is loaded again each time.
    // Without the clearing, the count of one box would fail from the second row on.
    for (const MailSettingsRecord& typed : cases) {
        services.boxes.clear();
        dialog.onLoad();
        view.fill(typed);
        dialog.onButton(0);
        ASSERT_EQ(services.boxes.size(), 1u) << typed;
        EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
        TestSettingsView again;
        SettingsDialog next(again, mainWindow, u"", nullptr);
        next.onLoad();
        EXPECT_EQ(again.fieldText(SettingsField::SmtpServer), typed.SmtpServer);
        EXPECT_EQ(again.fieldText(SettingsField::SmtpPort), typed.SmtpPort);
        EXPECT_EQ(again.fieldText(SettingsField::To), typed.To);
        EXPECT_EQ(again.fieldText(SettingsField::Subject), typed.Subject);
    }
}

// A failed write does not stop the save. The dialog reports the errors, then still updates memory
// and the main window, confirms and closes, so the new values hold for the running program while
// the file keeps the old ones.
TEST_F(SettingsDialogLogic, SaveIntoAWriteProtectedFileShowsFiveBoxesThenConfirmsAndCloses) {
    QFile::setPermissions(QString::fromStdU16String(tansaku::IniFilePathText()), QFile::ReadOwner);
    dialog.onLoad();
    view.fill(Trimmed);
    dialog.onButton(0);

    const QString writeError = QString::fromStdU16String(tansaku::IniFilePathText()) +
                               QStringLiteral(" ファイルの書き込み時にエラーが発生しました。");
    // Five error boxes, as many as there are mail values, and then the confirmation. The security
    // keys add none, since they were not changed.
    ASSERT_EQ(services.boxes.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QString::fromStdU16String(services.boxes[i].text), writeError) << i;
        // The write errors carry a different caption from the dialog's own boxes, which are titled
        // just Tansaku.
        EXPECT_EQ(QString::fromStdU16String(services.boxes[i].caption), "返信 - Tansaku") << i;
        EXPECT_EQ(services.boxes[i].icon, MessageIcon::Exclamation) << i;
    }
    EXPECT_EQ(QString::fromStdU16String(services.boxes[5].text), ChangedMessage);
    EXPECT_EQ(folder.bytes(), original);
    EXPECT_EQ(tansaku::MailSettings, Trimmed);
    ASSERT_EQ(mainWindow.updates.size(), 1u);
    EXPECT_EQ(mainWindow.updates[0], Trimmed);
    EXPECT_EQ(view.closes, 1);
}

// Both ways out are tried after the boxes were filled with new values, so there is something to
// lose. The load at the top of each round starts it from the file again.
TEST_F(SettingsDialogLogic, CancelAndTheCloseBoxChangeNothing) {
    for (const bool closeBox : {false, true}) {
        view.closes = 0;
        dialog.onLoad();
        view.fill(Trimmed);
        if (closeBox) {
            dialog.onQueryUnload();
            EXPECT_EQ(view.closes, 0);  // the view closes itself after asking
        } else {
            dialog.onButton(1);
            EXPECT_EQ(view.closes, 1);
        }
        EXPECT_TRUE(services.boxes.empty());
        EXPECT_EQ(folder.bytes(), original);
        EXPECT_EQ(tansaku::MailSettings, InMemory);
        EXPECT_TRUE(mainWindow.updates.empty());
        EXPECT_FALSE(dialog.saved());
    }
}

TEST_F(SettingsDialogLogic, VersionOpensTheAboutBoxAndHelpTheHelpWindowTheDialogStaysOpen) {
    dialog.onLoad();
    view.fill(Padded);
    dialog.onButton(2);
    dialog.onHelp();
    dialog.onHelp();
    // An index outside the known buttons must be ignored: the counts below would show a close or a
    // second about box if it were treated as one of them.
    dialog.onButton(3);  // no such button
    EXPECT_EQ(view.aboutShows, 1);
    EXPECT_EQ(helpCalls, 2);
    EXPECT_EQ(view.closes, 0);
    // The typed text still has its padding, because trimming belongs to the save and neither the
    // about box nor help may touch the fields.
    EXPECT_EQ(view.fieldText(SettingsField::SmtpServer), Padded.SmtpServer);
    EXPECT_TRUE(services.boxes.empty());
}

}  // namespace

// The secure-mail group: its two keys in the file, the password in the secret store.
class SettingsDialogSecurity : public SettingsDialogLogic {
  protected:
    // The base set-up comes first because it puts the fixture file in place. MailSecurity is saved
    // separately, since the settings folder restores only the path and MailSettings.
    void SetUp() override {
        SettingsDialogLogic::SetUp();
        savedSecurity = tansaku::MailSecurity;
    }
    void TearDown() override { tansaku::MailSecurity = savedSecurity; }

    // The fixture file with the group's keys added to [Tansaku].
    void addKeys(const QByteArray& lines) {
        // The new lines go in just before the SysInfoPath key, which places them inside the
        // [Tansaku] section. Each line passed in must end with CR LF, or it would run into that
        // key.
        QByteArray bytes = folder.bytes();
        bytes.replace("SysInfoPath=", lines + "SysInfoPath=");
        // Opening for writing empties the file first. The file is closed when the function
        // returns, so the bytes are on disk before the test loads them.
        QFile file(QString::fromStdU16String(tansaku::IniFilePathText()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Declared ahead of the dialog that receives its address.
    testsupport::FakeSecretStore store;
    tansaku::MailSecurityRecord savedSecurity;
    // A second dialog over the same view as the inherited one, this time with a store. Tests pick
    // one of the two, depending on whether a store should be there.
    SettingsDialog secure{view, mainWindow, u"", nullptr, &store};
};

// The mode is shown in lower case and the user without blanks. The password is looked up by server
// and user together, so the entry for the same user on another server must not be shown.
TEST_F(SettingsDialogSecurity, LoadShowsTheModeTheUserAndTheStoredPassword) {
    addKeys("SmtpSecurity=STARTTLS\r\nSmtpUser= taro \r\n");
    store.saved[{u"mail.example.jp", u"taro"}] = u"hiraku-goma";
    store.saved[{u"other.example.jp", u"taro"}] = u"not-this-one";
    secure.onLoad();
    EXPECT_EQ(view.security, u"starttls");
    EXPECT_EQ(view.user, u"taro");
    EXPECT_EQ(view.storeShown, std::optional<bool>(true));
    EXPECT_EQ(view.passwordText, u"hiraku-goma");
}

TEST_F(SettingsDialogSecurity, AFileWithoutTheKeysIsThePlainConversation) {
    secure.onLoad();
    EXPECT_EQ(view.security, u"none");
    EXPECT_EQ(view.user, u"");
    EXPECT_EQ(view.passwordText, u"");
    EXPECT_TRUE(store.lookups.empty());  // no user: no password to look for

    // Saving without touching the group leaves the file without them.
    dialog.onLoad();
    // This save goes through the inherited dialog, which has no store. Unchanged settings must not
    // add keys to a file that never had them.
    dialog.onButton(0);
    EXPECT_FALSE(folder.bytes().contains("SmtpSecurity"));
    EXPECT_FALSE(folder.bytes().contains("SmtpUser"));
}

// The text ssl is not a known mode, yet it travels unchanged to the view, to memory and back into
// the file. Replacing it with a default would silently change the user's setting.
TEST_F(SettingsDialogSecurity, AnUnknownModeIsKeptAsTheFileHasIt) {
    addKeys("SmtpSecurity=ssl\r\n");
    secure.onLoad();
    EXPECT_EQ(view.security, u"ssl");
    secure.onButton(0);
    EXPECT_EQ(tansaku::MailSecurity.Security, u"ssl");
    EXPECT_TRUE(folder.bytes().contains("SmtpSecurity=ssl\r\n"));
}

TEST_F(SettingsDialogSecurity, SaveWritesTheKeysAndPutsThePasswordInTheStoreNotTheFile) {
    secure.onLoad();
    // Only the server is retyped; the other four fields keep what the load put there, so the
    // required-field checks pass.
    view.fields[SettingsField::SmtpServer] = u" smtp.example.jp ";
    view.security = u"starttls";
    view.user = u" taro@example.jp ";
    view.passwordText = u"hiraku-goma";
    secure.onButton(0);

    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
    const QByteArray file = folder.bytes();
    EXPECT_TRUE(file.contains("[Tansaku]\r\nSmtpServer=smtp.example.jp\r\n"));
    EXPECT_TRUE(file.contains("SmtpSecurity=starttls\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("SmtpUser=taro@example.jp\r\n"));
    EXPECT_FALSE(file.contains("hiraku-goma"));
    // Looks for the word in any case, so that neither the password nor even a key for it can
    // appear in the file.
    EXPECT_FALSE(file.toLower().contains("password"));
    // Under the saved (trimmed) server and user.
    EXPECT_EQ(store.saved, (std::map<testsupport::FakeSecretStore::Key, std::u16string>{
                               {{u"smtp.example.jp", u"taro@example.jp"}, u"hiraku-goma"}}));
    EXPECT_EQ(tansaku::MailSecurity.Security, u"starttls");
    EXPECT_EQ(tansaku::MailSecurity.UserName, u"taro@example.jp");
    EXPECT_EQ(view.closes, 1);

    // The next opening shows it all again.
    TestSettingsView again;
    SettingsDialog next(again, mainWindow, u"", nullptr, &store);
    next.onLoad();
    EXPECT_EQ(again.security, u"starttls");
    EXPECT_EQ(again.user, u"taro@example.jp");
    EXPECT_EQ(again.passwordText, u"hiraku-goma");
}

// The user name is saved in the file as well: a longer one than the file gives back is
// refused like the five values, before anything is written or stored.
TEST_F(SettingsDialogSecurity, AUserNameTooLongForTheFileIsRefused) {
    secure.onLoad();
    view.security = u"starttls";
    // The arithmetic is 122 × 2 + 11 = 255 bytes, one more than the limit, although the text has
    // only 133 characters.
    view.user = std::u16string(122, u'山') + u"@example.jp";  // 255 bytes in code page 932
    view.passwordText = u"hiraku-goma";
    secure.onButton(0);

    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(
        QString::fromStdU16String(services.boxes[0].text),
        "「ユーザー名」が長すぎます。\r\n保存できるのは 254 バイト（全角で 127 文字）までです。");
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Exclamation);
    // The user name has its own focus call because it is not one of the five SettingsField values.
    EXPECT_TRUE(view.userFocused);
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(folder.bytes(), original);
    EXPECT_TRUE(store.saved.empty());
    EXPECT_TRUE(mainWindow.updates.empty());

    services.boxes.clear();
    // 121 × 2 + 5 gives the 247. The same dialog is used again without a new load, which shows
    // that a refusal leaves it ready for a corrected value.
    view.user = std::u16string(121, u'山') + u"@x.jp";  // 247 bytes: saved
    secure.onButton(0);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
}

// The form of the mail: shown from MailCharset (the classic form when missing), written
// only when changed, an unknown value kept as the file has it.
TEST_F(SettingsDialogSecurity, TheMailFormIsShownAndSavedOnlyWhenChanged) {
    struct Case {
        const char* line;     // added to [Tansaku]; empty: no key
        const char* shown;    // what the view is given
        const char* chosen;   // what the user picks; nullptr: left alone
        const char* written;  // what the file then holds; nullptr: no MailCharset key
    };
    // The third row shows the difference between shown and written: the view gets the trimmed,
    // lower-case utf-8, but as the user changes nothing the file keeps its line with blanks and
    // capitals. Comparing the raw file text with the view's value would wrongly count that as a
    // change.
    const Case cases[] = {
        {"", "iso-2022-jp", nullptr, nullptr},
        {"", "iso-2022-jp", "utf-8", "MailCharset=utf-8\r\n"},
        {"MailCharset= UTF-8 \r\n", "utf-8", nullptr, "MailCharset= UTF-8 \r\n"},
        {"MailCharset=utf-8\r\n", "utf-8", "iso-2022-jp", "MailCharset=iso-2022-jp\r\n"},
        {"MailCharset=latin1\r\n", "latin1", nullptr, "MailCharset=latin1\r\n"},
    };
    // Taken before any row adds a key, and written back at the start of each row so that no key is
    // left from the one before.
    const QByteArray original = folder.bytes();
    for (const Case& c : cases) {
        QFile reset(QString::fromStdU16String(tansaku::IniFilePathText()));
        ASSERT_TRUE(reset.open(QIODevice::WriteOnly));
        reset.write(original);
        // Needed before addKeys, which reads the file again through another handle and could miss
        // bytes still held in this one's buffer.
        reset.close();
        if (*c.line) addKeys(c.line);
        TestSettingsView v;
        SettingsDialog d(v, mainWindow, u"", nullptr, &store);
        d.onLoad();
        EXPECT_EQ(QString::fromStdU16String(v.charset), QString::fromUtf8(c.shown)) << c.line;
        if (c.chosen) v.charset = QString::fromUtf8(c.chosen).toStdU16String();
        d.onButton(0);
        const QByteArray file = folder.bytes();
        if (c.written)
            EXPECT_TRUE(file.contains(c.written)) << file.toStdString();
        else
            EXPECT_FALSE(file.contains("MailCharset")) << file.toStdString();
        // Memory holds the normalized form even when the file line is left alone: in the third row
        // it is utf-8 while the file still says UTF-8 between blanks.
        EXPECT_EQ(QString::fromStdU16String(tansaku::MailSecurity.Charset),
                  QString::fromUtf8(c.chosen ? c.chosen : c.shown));
    }
}

// The stored password was readable at load and then cleared by the user, so the empty box is a
// deliberate choice and the entry is removed without any extra message.
TEST_F(SettingsDialogSecurity, AnEmptyPasswordBoxForgetsTheStoredOne) {
    addKeys("SmtpSecurity=tls\r\nSmtpUser=taro\r\n");
    store.saved[{u"mail.example.jp", u"taro"}] = u"old";
    secure.onLoad();
    view.passwordText.clear();
    secure.onButton(0);
    EXPECT_TRUE(store.saved.empty());
    EXPECT_EQ(services.boxes.size(), 1u);
}

// Here the box is empty because the store could not be read, not because the user cleared it. The
// save must tell the two apart, or opening and saving the dialog with a locked keyring would lose
// the password.
TEST_F(SettingsDialogSecurity, AKeyringLeftLockedKeepsItsPasswordWhenTheEmptyBoxIsSaved) {
    addKeys("SmtpSecurity=starttls\r\nSmtpUser=taro\r\n");
    store.saved[{u"mail.example.jp", u"taro"}] = u"hiraku-goma";
    store.locked = true;
    secure.onLoad();
    EXPECT_EQ(view.passwordText, u"");
    secure.onButton(0);
    EXPECT_EQ(store.saved.size(), 1u);  // not forgotten
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
}

// A missing store is told to the view at load, and it blocks neither the mode nor the user name
// from being saved.
TEST_F(SettingsDialogSecurity, WithoutAStoreTheDialogSaysSoAndSavesTheRest) {
    addKeys("SmtpUser=taro\r\n");
    store.present = false;
    secure.onLoad();
    EXPECT_EQ(view.storeShown, std::optional<bool>(false));
    EXPECT_EQ(view.passwordText, u"");
    view.security = u"tls";
    secure.onButton(0);
    ASSERT_EQ(services.boxes.size(), 1u);  // no box about the store: the group said it
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), ChangedMessage);
    EXPECT_TRUE(folder.bytes().contains("SmtpSecurity=tls\r\n"));
    EXPECT_EQ(tansaku::MailSecurity.UserName, u"taro");
}

// The store's refusal costs only the password: the user name still reaches the file and the save
// is still confirmed. The warning has to come first, so that the confirmation remains the last
// box.
TEST_F(SettingsDialogSecurity, AStoreThatRefusesIsOneBoxBeforeTheConfirmation) {
    store.refuses = true;
    secure.onLoad();
    view.user = u"taro";
    view.passwordText = u"hiraku-goma";
    secure.onButton(0);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[0].text, tansaku::SecretNotStoredMessage);
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(services.boxes[1].text, ChangedMessage.toStdU16String());
    // Checks each message, so that an error text cannot reveal the password that failed to be
    // stored.
    for (const auto& box : services.boxes)
        EXPECT_FALSE(QString::fromStdU16String(box.text).contains("hiraku-goma"));
    EXPECT_TRUE(folder.bytes().contains("SmtpUser=taro\r\n"));
    EXPECT_FALSE(folder.bytes().contains("hiraku-goma"));
}

TEST(MailSecurityText, ModesAreReadWhateverTheirCaseAndBlanks) {
    using tansaku::SecurityMode;
    // Empty text counts as None, which is how a file without the key is read. Unknown text gives
    // no value at all instead of None, so a caller can tell a mistyped mode from plain mail.
    // Blanks are dropped only at the ends, hence "start tls" is not recognized.
    const std::pair<std::u16string, std::optional<SecurityMode>> rows[] = {
        {u"", SecurityMode::None},
        {u"none", SecurityMode::None},
        {u" NONE ", SecurityMode::None},
        {u"starttls", SecurityMode::StartTls},
        {u"StartTLS", SecurityMode::StartTls},
        {u"tls", SecurityMode::Tls},
        {u"\u3000TLS", SecurityMode::Tls},
        {u"ssl", std::nullopt},
        {u"start tls", std::nullopt},
    };
    for (const auto& [text, mode] : rows) {
        EXPECT_EQ(tansaku::ParseSecurityMode(text), mode)
            << QString::fromStdU16String(text).toStdString();
    }
}
