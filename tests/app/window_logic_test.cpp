// SPDX-License-Identifier: MIT
// SystemWindow's logic with the test view: the load, the send through the component (a
// recording stand-in library found through the registry), the component missing, the
// menu, the closing and the mail boxes' focus.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <future>

#include "app/frm_system/mail_component.h"
#include "app/frm_system/system_window.h"
#include "app/panel/panel_load.h"
#include "app/panel/pc_info_report.h"
#include "base/window/recording_services.h"
#include "mail/component/component_registry.h"
#include "settings/mail_security.h"
#include "settings/settings_file.h"
#include "tests/app/fixture_machine.h"
#include "tests/app/test_window_view.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/qt_app_environment.h"

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QApplication>);

namespace fs = std::filesystem;
using namespace tansaku;
using panel::Label;
using testapp::TestWindowView;

namespace {

// Serves as both the window's drive source and the expected value, so the two lists agree. The
// second drive has no value for two of its texts and zero sizes, which covers the formatting of
// missing data.
std::vector<DriveInfo> fixtureDrives() {
    return {{u"/", 3, u"", u"ext4", 20'000'000'000.0, 1'025.0},
            {u"/media/cdrom", 5, std::nullopt, std::nullopt, 0, 0}};
}

class AppWindow : public ::testing::Test {
  protected:
    // Server, port and subject carry plain or full-width spaces on purpose: the load must show
    // them as stored, and only a send trims them.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        MailSettings = {u"  smtp.example.jp ", u" 2525", u"taro@example.jp",
                        u"hanako@example.jp; jiro@example.jp", u"\u3000PC情報 "};
    }
    // The settings are global, so without this reset one test's addresses would reach the next.
    void TearDown() override { MailSettings = {}; }

    // A window over the fixture machine and drives; the component comes from `search`.
    std::unique_ptr<SystemWindow> makeWindow(ComponentSearch search = {}) {
        SystemWindow::Parts parts;
        parts.makeSystem = [this] { return testapp::systemOf(machine); };
        parts.readDrives = [] { return fixtureDrives(); };
        // search is copied because the factory runs at a send, long after makeWindow has returned.
        // The count goes up before the attempt, so failed attempts are counted too.
        parts.makeComponent = [this, search](std::u16string& error) {
            ++componentsMade;
            return CreateSendEmailComponent(search, error);
        };
        parts.endProgram = [this] { ++programEnds; };
        return std::make_unique<SystemWindow>(
            [](SystemWindowEvents& events) { return std::make_unique<TestWindowView>(events); },
            std::move(parts));
    }
    static TestWindowView& viewOf(SystemWindow& window) {
        // The cast holds because the windows in these tests are all built with a TestWindowView
        // factory.
        return static_cast<TestWindowView&>(window.view());
    }
    fs::path dir() const { return temp.path().toStdString(); }

    QTemporaryDir temp;
    // Systems are made over this one machine, so a test that sets its failing list before Show
    // decides which probes fail.
    testapp::FixtureMachine machine;
    ui::RecordingServices services{true};
    // Declared after services, so it is destroyed before the object it refers to.
    ui::ScopedServices scope{services};
    int componentsMade = 0;
    int programEnds = 0;
};

// The stand-in library's record of the last SendEmail call.
std::u16string receivedText(int index) {
    // RTLD_NOLOAD finds the library only if the component has already loaded it. A plain load
    // would hide that the send never reached it, and would return an empty record instead of the
    // message below.
    void* library = dlopen(FAKE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return u"(library not loaded)";
    auto text =
        reinterpret_cast<const uint16_t* (*)(int, size_t*)>(dlsym(library, "HikyakuFakeText"));
    size_t length = 0;
    const uint16_t* units = text(index, &length);
    // The length comes from the library, so the copy does not depend on a terminator and an empty
    // argument gives an empty string.
    return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

// The stand-in's record of the four options at the last call.
std::u16string receivedOption(int index) {
    // The index order is security, user name, password, CA file, as the last test in this file
    // reads them.
    void* library = dlopen(FAKE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return u"(library not loaded)";
    auto option =
        reinterpret_cast<const uint16_t* (*)(int, size_t*)>(dlsym(library, "HikyakuFakeOption"));
    size_t length = 0;
    const uint16_t* units = option(index, &length);
    return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

int receivedCalls() {
    void* library = dlopen(FAKE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    // Before the first send the library is not loaded, which counts as no calls. The count runs on
    // across tests in the same process, so callers compare it with a value taken just before the
    // send.
    if (!library) return 0;
    return reinterpret_cast<int (*)()>(dlsym(library, "HikyakuFakeCalls"))();
}

}  // namespace

TEST_F(AppWindow, LoadFillsTheWindowAndSaysSo) {
    auto window = makeWindow();
    window->Show();
    TestWindowView& view = viewOf(*window);
    EXPECT_EQ(view.caption, u"Tansaku");
    EXPECT_EQ(view.centred, 1);
    EXPECT_EQ(view.shown, 1);
    // The box must equal the stored text with its spaces, here two in front of the server name and
    // one behind.
    EXPECT_EQ(view.mailField(MailField::SmtpServer), MailSettings.SmtpServer);
    EXPECT_EQ(view.mailField(MailField::SmtpPort), MailSettings.SmtpPort);
    EXPECT_EQ(view.mailField(MailField::SmtpFrom), MailSettings.From);
    EXPECT_EQ(view.mailField(MailField::SmtpTo), MailSettings.To);
    EXPECT_EQ(view.mailField(MailField::SmtpSubject), MailSettings.Subject);

    // The expected texts come from a second system over the same machine, so they do not depend on
    // anything the window did.
    const panel::PanelTexts expected = panel::LoadPanelTexts(*testapp::systemOf(machine));
    for (std::size_t i = 0; i < panel::LabelCount; ++i)
        EXPECT_EQ(view.labels[i], expected[static_cast<Label>(i)]) << i;
    EXPECT_EQ(view.drives, DriveListText(fixtureDrives()));
    EXPECT_EQ(view.status, u"PCの情報を表示しました。");
    // The pointer turns busy once and back once, so the load leaves no busy pointer behind.
    EXPECT_EQ(services.pointerChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(AppWindow, AnErrorBeforeThePanelEndsTheLoadWithABoxAndTheWindowStillShows) {
    SystemWindow::Parts parts;
    int systems = 0;
    parts.makeSystem = [this, &systems] {
        ++systems;
        return testapp::systemOf(machine);
    };
    parts.readDrives = [] { return fixtureDrives(); };
    parts.endProgram = [] {};
    SystemWindow window(
        [](SystemWindowEvents& events) {
            auto view = std::make_unique<TestWindowView>(events);
            // Set inside the factory so that the view already refuses its caption when Show begins
            // the load.
            view->captionFails = true;
            return view;
        },
        std::move(parts));
    window.Show();
    TestWindowView& view = viewOf(window);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text),
              QStringLiteral("Application Error \r\ncaption refused"));
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].caption), QStringLiteral("Tansaku"));
    EXPECT_EQ(services.boxes[0].icon, ui::MessageIcon::Exclamation);
    // The busy pointer must be off by the time the box opens, since the user has to click it away.
    EXPECT_EQ(services.busyBeforeBox, std::vector<bool>{false});
    EXPECT_EQ(systems, 0);  // the rest of the load did not run
    EXPECT_EQ(view.label(Label::ComputerName), u"");
    EXPECT_EQ(view.status, u"");
    EXPECT_EQ(view.shown, 1);
}

TEST_F(AppWindow, APanelReadAheadOnAnotherThreadFillsTheSameLabelsWithoutAskingAgain) {
    // The load read on a thread of its own, as the program starts it, and one whose
    // system could not be made: the labels are as the load here would fill them, and the
    // window's own system is never made for them.
    for (const bool systemFails : {false, true}) {
        // Names the half of the loop that failed, as both halves run the same checks.
        SCOPED_TRACE(systemFails);
        int systems = 0;
        std::future<SystemWindow::LoadedPanel> ahead =
            std::async(std::launch::async, [this, systemFails] {
                // The exception is kept in the future and comes out of get(), so it reaches the
                // window from loadPanel on the window's own thread.
                if (systemFails) throw std::runtime_error("no system");
                SystemWindow::LoadedPanel loaded;
                loaded.system = testapp::systemOf(machine);
                // The texts are gathered as pairs instead of being written to a view, so the other
                // thread touches no window. The system travels back in the same result.
                panel::LoadPanel(*loaded.system, [&loaded](Label label, std::u16string text) {
                    loaded.texts.emplace_back(label, std::move(text));
                });
                return loaded;
            });
        SystemWindow::Parts parts;
        parts.makeSystem = [this, &systems] {
            ++systems;
            return testapp::systemOf(machine);
        };
        // get() waits for the reader and may be called only once on a future, so the window may
        // ask for the panel only once.
        parts.loadPanel = [&ahead] { return ahead.get(); };
        parts.readDrives = [] { return fixtureDrives(); };
        parts.endProgram = [] {};
        SystemWindow window(
            [](SystemWindowEvents& events) { return std::make_unique<TestWindowView>(events); },
            std::move(parts));
        window.Show();
        TestWindowView& view = viewOf(window);
        const panel::PanelTexts expected = panel::LoadPanelTexts(*testapp::systemOf(machine));
        for (std::size_t i = 0; i < panel::LabelCount; ++i)
            EXPECT_EQ(view.labels[i], systemFails ? u"" : expected[static_cast<Label>(i)]) << i;
        // Zero in both cases: the window neither repeats a good read nor tries a system of its own
        // after a failed one.
        EXPECT_EQ(systems, 0);
        EXPECT_EQ(view.drives, DriveListText(fixtureDrives()));
        EXPECT_EQ(view.status, u"PCの情報を表示しました。");
        EXPECT_TRUE(services.boxes.empty());
    }
}

TEST_F(AppWindow, AFailingDriveListOrProbeStillEndsTheLoad) {
    // These two probes throw, and only their own labels stay empty; the computer name below still
    // arrives.
    machine.failing = {"GetTickCount64", "DefaultPrinter"};
    SystemWindow::Parts parts;
    parts.makeSystem = [this] { return testapp::systemOf(machine); };
    // A throwing drive list leaves the drive text empty, but the load still reaches its final
    // status without a box.
    parts.readDrives = []() -> std::vector<DriveInfo> { throw std::runtime_error("no mounts"); };
    parts.endProgram = [] {};
    SystemWindow window(
        [](SystemWindowEvents& events) { return std::make_unique<TestWindowView>(events); },
        std::move(parts));
    window.Show();
    TestWindowView& view = viewOf(window);
    EXPECT_EQ(view.label(Label::TickCount), u"");
    EXPECT_EQ(view.label(Label::DefaultPrinter), u"");
    EXPECT_EQ(view.label(Label::ComputerName), u"pc01");
    EXPECT_EQ(view.drives, u"");
    EXPECT_EQ(view.status, u"PCの情報を表示しました。");
    EXPECT_FALSE(services.busyPointer());
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(AppWindow, SendPassesTheTrimmedFieldsTheReportAndTheFlags) {
    const fs::path registry = dir() / "components";
    ASSERT_TRUE(
        hikyaku::registry::writeEntry(registry, hikyaku::registry::sendEmailEntry(FAKE_LIBRARY)));
    // The first list holds registry folders and the second holds library paths to try. With the
    // second empty, the component can only come from the registry entry just written.
    auto window = makeWindow({{registry}, {}});
    window->Show();
    TestWindowView& view = viewOf(*window);
    view.setMailField(MailField::SmtpServer, u"   127.0.0.1   ");
    view.setMailField(MailField::SmtpPort, u"    ");  // only spaces: passed empty
    view.setMailField(MailField::SmtpTo, u" a@example.jp; b@example.jp ");

    // Taken before the click because earlier tests may have left calls in the library's record.
    const int before = receivedCalls();
    window->onButton(0);
    ASSERT_EQ(receivedCalls(), before + 1);
    // The report is rebuilt from the labels and the drive text on display, so this checks that the
    // mail carries what the window shows.
    panel::PanelTexts texts;
    for (std::size_t i = 0; i < panel::LabelCount; ++i)
        texts[static_cast<Label>(i)] = view.labels[i];
    const std::u16string report = panel::PcInfoReport(texts, view.drives);
    // The position matters: from is argument 2 and to is argument 4, with an empty argument
    // between them. The sender and subject were not typed here, so they come from the settings,
    // and the subject loses its full-width space and its plain one.
    const std::u16string expected[12] = {u"127.0.0.1",
                                         u"",
                                         u"taro@example.jp",
                                         u"",
                                         u"a@example.jp; b@example.jp",
                                         u"PC情報",
                                         report,
                                         u"",
                                         u"1",
                                         u"1",
                                         u"1",
                                         u"30"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(receivedText(i), expected[i]) << "argument " << i;
    // The settings in memory now hold the trimmed fields; the file is not written.
    EXPECT_EQ(MailSettings.SmtpServer, u"127.0.0.1");
    EXPECT_EQ(MailSettings.SmtpPort, u"");
    EXPECT_EQ(MailSettings.Subject, u"PC情報");
    // The stand-in answers with the number in TimedOut: 30, not sent.
    EXPECT_EQ(view.status, u"PC情報のメール送信に失敗しました。");

    // A second send reuses the component and sends the same report again.
    window->onButton(0);
    EXPECT_EQ(receivedCalls(), before + 2);
    // The component made for the first send is kept, while the call count still rises by one for
    // each click.
    EXPECT_EQ(componentsMade, 1);
    EXPECT_EQ(receivedText(6), report);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(services.busyPointer());
}

TEST_F(AppWindow, ComponentMissingShowsWhyAndTheProgramGoesOn) {
    // Neither the registry folder nor the library path exists, so both ways of finding the
    // component fail.
    auto window = makeWindow({{dir() / "no-registry"}, {dir() / "lib" / "libhikyaku.so.1"}});
    window->Show();
    window->onButton(0);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].caption), QStringLiteral("Tansaku"));
    EXPECT_TRUE(QString::fromStdU16String(services.boxes[0].text)
                    .startsWith(QStringLiteral("メール送信コンポーネント")))
        << QString::fromStdU16String(services.boxes[0].text).toStdString();
    EXPECT_EQ(services.boxes[0].icon, ui::MessageIcon::Exclamation);
    // As in the load, the busy pointer is taken back before the box opens.
    EXPECT_EQ(services.busyBeforeBox, std::vector<bool>{false});
    EXPECT_EQ(viewOf(*window).status, u"PC情報のメール送信に失敗しました。");
    EXPECT_EQ(programEnds, 0);
    // A later send tries again (the component may have been installed meanwhile).
    window->onButton(0);
    EXPECT_EQ(services.boxes.size(), 2u);
    // A failed attempt is not remembered, so the factory is asked again and a second box appears.
    EXPECT_EQ(componentsMade, 2);
}

TEST_F(AppWindow, ARegisteredLibraryThatDoesNotLoadIsReported) {
    const fs::path registry = dir() / "components";
    // The entry is valid but points into a folder that does not exist, so the failure lies in
    // loading and not in the lookup.
    ASSERT_TRUE(hikyaku::registry::writeEntry(
        registry, hikyaku::registry::sendEmailEntry(dir() / "gone" / "libhikyaku.so.1")));
    std::u16string error;
    EXPECT_FALSE(CreateSendEmailComponent({{registry}, {}}, error));
    // The error must name the path that failed, and "gone" is the folder in it.
    EXPECT_NE(error.find(u"gone"), std::u16string::npos);
}

TEST_F(AppWindow, MenuItemsAndClosing) {
    auto window = makeWindow();
    window->Show();
    TestWindowView& view = viewOf(*window);
    // Neither call may close the window, and an index beyond the menu must be ignored.
    window->onMenuItem(1);  // the separator
    window->onMenuItem(7);  // no such item
    EXPECT_EQ(view.closed, 0);
    window->onMenuItem(0);  // 終了(&X): the window closes and the program ends
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(programEnds, 1);
    // The exit item has already ended the program, so a later unload has to find that done and
    // leave the count at 1.
    window->onUnload();  // closing again does not end it twice
    EXPECT_EQ(programEnds, 1);
}

TEST_F(AppWindow, EachMailBoxSelectsItsTextOnFocus) {
    auto window = makeWindow();
    const MailField fields[] = {MailField::SmtpServer, MailField::SmtpPort, MailField::SmtpTo,
                                MailField::SmtpFrom, MailField::SmtpSubject};
    // Show is not called, so the focus handling must work without a load.
    for (MailField field : fields) window->onMailFieldFocus(field);
    TestWindowView& view = viewOf(*window);
    ASSERT_EQ(view.selections.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(view.selections[i].field, fields[i]);
        EXPECT_EQ(view.selections[i].start, 0);
        // The window asks for a fixed length instead of measuring the text, so the same request
        // serves each box, even an empty one.
        EXPECT_EQ(view.selections[i].length, 65'000);
    }
}

namespace {

// A mail component in the test: every option set before a call, and the calls.
struct RecordedSend {
    std::u16string security, user, password, caFile, charset, server;
};

// Stands in for the mail component and notes what a send was given. The put_ methods fill
// pending_, and SendEmail stores a copy of it. pending_ is not reset afterwards, so an option the
// window fails to clear shows up again in the next record.
class RecordingComponent final : public MailComponent {
  public:
    explicit RecordingComponent(std::vector<RecordedSend>& sends) : sends_(sends) {}
    void put_Security(std::u16string v) override { pending_.security = std::move(v); }
    void put_UserName(std::u16string v) override { pending_.user = std::move(v); }
    void put_Password(std::u16string v) override { pending_.password = std::move(v); }
    void put_CAFile(std::u16string v) override { pending_.caFile = std::move(v); }
    void put_Charset(std::u16string v) override { pending_.charset = std::move(v); }
    std::int32_t SendEmail(std::u16string server, std::u16string, std::u16string, std::u16string,
                           std::u16string, std::u16string, std::u16string, std::u16string,
                           std::u16string, std::u16string, std::u16string,
                           std::u16string) override {
        pending_.server = std::move(server);
        sends_.push_back(pending_);
        return 0;
    }

  private:
    // Refers to the fixture's list because the window owns the component, and the records must
    // outlive both.
    std::vector<RecordedSend>& sends_;
    // "(unset)" tells an option that was never put from one that was put as an empty string.
    RecordedSend pending_{u"(unset)", u"(unset)", u"(unset)", u"(unset)", u"(unset)", u""};
};

class AppWindowSecureMail : public AppWindow {
  protected:
    void SetUp() override {
        AppWindow::SetUp();
        // Replaces the padded server name, so that it matches the server under which the stored
        // password is kept.
        MailSettings.SmtpServer = u"smtp.example.jp";
        savedSecurity = MailSecurity;
    }
    void TearDown() override {
        // Puts the global back before the base class clears the mail settings, so no login carries
        // over into another test.
        MailSecurity = savedSecurity;
        AppWindow::TearDown();
    }

    std::unique_ptr<SystemWindow> makeSecureWindow() {
        SystemWindow::Parts parts;
        parts.makeSystem = [this] { return testapp::systemOf(machine); };
        parts.readDrives = [] { return fixtureDrives(); };
        parts.makeComponent = [this](std::u16string&) {
            return std::make_unique<RecordingComponent>(sends);
        };
        parts.makeSecretStore = [this] {
            ++storesMade;
            // The window gets a copy, so a test has to fill store or set present before the send
            // that first needs it.
            return std::make_unique<testsupport::FakeSecretStore>(store);
        };
        parts.endProgram = [] {};
        return std::make_unique<SystemWindow>(
            [](SystemWindowEvents& events) { return std::make_unique<TestWindowView>(events); },
            std::move(parts));
    }

    // Nothing the user sees or the program writes carries the password.
    void expectNowhere(const std::u16string& secret, SystemWindow& window) {
        const QString text = QString::fromStdU16String(secret);
        EXPECT_FALSE(viewOf(window).status.find(secret) != std::u16string::npos);
        for (const auto& box : services.boxes)
            EXPECT_FALSE(QString::fromStdU16String(box.text).contains(text));
        for (const auto& prompt : services.passwordPrompts) {
            EXPECT_FALSE(QString::fromStdU16String(prompt.text).contains(text));
            EXPECT_FALSE(QString::fromStdU16String(prompt.caption).contains(text));
        }
    }

    testsupport::FakeSecretStore store;  // copied into each window's store
    MailSecurityRecord savedSecurity;
    std::vector<RecordedSend> sends;
    int storesMade = 0;
};

}  // namespace

TEST_F(AppWindowSecureMail, EverySendPassesTheOptionsOfTheSettings) {
    struct Row {
        const char* name;
        MailSecurityRecord security;
        bool stored;                          // the store holds a password for the server
        std::optional<std::u16string> typed;  // what the prompt is answered with
        std::u16string mainWindowServer;      // typed into the main window before the send
        bool sent;
        std::u16string password;
        int prompts;
    };
    // The stored password is filed under both server and user. In the fourth row the user is still
    // taro, but the trimmed server is other.example.jp, so the lookup finds nothing and the prompt
    // supplies typed-pw. The first row has a stored password and must still send none, because it
    // has no user name.
    const Row rows[] = {
        {"no login: no password, no store, no prompt",
         {u"none", u"", u""},
         true,
         std::nullopt,
         u"smtp.example.jp",
         true,
         u"",
         0},
        {"the stored password",
         {u"starttls", u"taro", u""},
         true,
         std::nullopt,
         u"smtp.example.jp",
         true,
         u"hiraku-goma",
         0},
        {"nothing stored: asked",
         {u"tls", u"taro", u"/etc/ca.pem"},
         false,
         u"typed-pw",
         u"smtp.example.jp",
         true,
         u"typed-pw",
         1},
        {"another server in the main window: asked, not given the stored one",
         {u"starttls", u"taro", u""},
         true,
         u"typed-pw",
         u" other.example.jp ",
         true,
         u"typed-pw",
         1},
        {"the prompt cancelled: nothing sent",
         {u"starttls", u"taro", u""},
         false,
         std::nullopt,
         u"smtp.example.jp",
         false,
         u"",
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The records belong to the fixture and outlive a row's window, so without clearing them
        // the counts would add up across rows.
        sends.clear();
        services.passwordPrompts.clear();
        // An empty optional stands for a cancelled prompt.
        services.passwordAnswer = row.typed;
        store.saved.clear();
        if (row.stored) store.saved[{u"smtp.example.jp", u"taro"}] = u"hiraku-goma";
        MailSecurity = row.security;

        // A new window for each row means that no component or secret store is carried over from
        // the row before.
        auto window = makeSecureWindow();
        window->Show();
        // Must follow Show, which fills the box from the settings. A send also writes the trimmed
        // server back there, so after the fourth row the box would otherwise start as
        // other.example.jp.
        viewOf(*window).setMailField(MailField::SmtpServer, row.mainWindowServer);
        window->onButton(0);

        EXPECT_EQ(services.passwordPrompts.size(), static_cast<std::size_t>(row.prompts));
        if (row.prompts) {
            EXPECT_EQ(QString::fromStdU16String(services.passwordPrompts[0].caption),
                      QStringLiteral("パスワード - Tansaku"));
            EXPECT_TRUE(QString::fromStdU16String(services.passwordPrompts[0].text)
                            .contains(QStringLiteral("taro")));
        }
        if (!row.sent) {
            EXPECT_TRUE(sends.empty());
            EXPECT_EQ(viewOf(*window).status, u"PC情報のメール送信に失敗しました。");
            // Nothing was recorded for a cancelled send, so the checks on sends[0] must not run.
            continue;
        }
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].security, row.security.Security);
        EXPECT_EQ(sends[0].user, row.security.UserName);
        EXPECT_EQ(sends[0].password, row.password);
        EXPECT_EQ(sends[0].caFile, row.security.CAFile);
        EXPECT_EQ(sends[0].charset, row.security.Charset);
        EXPECT_EQ(viewOf(*window).status, u"PC情報のメール送信を完了しました。");
        // Both passwords are searched for in each sent row, whichever of them was used.
        expectNowhere(u"hiraku-goma", *window);
        expectNowhere(u"typed-pw", *window);
    }
}

TEST_F(AppWindowSecureMail, WithoutAStoreEachSendAsksAgainAndAChangeHoldsFromTheNextSend) {
    // Without a usable store the typed password is not kept between sends, which is why two clicks
    // give two prompts.
    store.present = false;
    services.passwordAnswer = u"typed-pw";
    MailSecurity = {u"starttls", u"taro", u""};
    auto window = makeSecureWindow();
    window->Show();
    window->onButton(0);
    window->onButton(0);
    EXPECT_EQ(services.passwordPrompts.size(), 2u);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].password, u"typed-pw");
    // The store itself is made once and reused, even though it is not present.
    EXPECT_EQ(storesMade, 1);

    // The settings dialog turned the login off: the next send clears the options.
    MailSecurity = {u"none", u"", u""};
    window->onButton(0);
    ASSERT_EQ(sends.size(), 3u);
    // The component still holds starttls, taro and typed-pw from the second send, so these values
    // show that the window puts all of them again, empty ones included.
    EXPECT_EQ(sends[2].security, u"none");
    EXPECT_EQ(sends[2].user, u"");
    EXPECT_EQ(sends[2].password, u"");
    // Still 2, because a send without a login does not ask for a password.
    EXPECT_EQ(services.passwordPrompts.size(), 2u);
    expectNowhere(u"typed-pw", *window);
}

TEST_F(AppWindowSecureMail, TheRegisteredComponentReceivesTheOptions) {
    const fs::path registry = dir() / "components";
    ASSERT_TRUE(
        hikyaku::registry::writeEntry(registry, hikyaku::registry::sendEmailEntry(FAKE_LIBRARY)));
    MailSecurity = {u"tls", u"taro", u"/etc/ssl/company-ca.pem"};
    services.passwordAnswer = u"typed-pw";
    SystemWindow::Parts parts;
    parts.makeSystem = [this] { return testapp::systemOf(machine); };
    parts.readDrives = [] { return fixtureDrives(); };
    // Goes through the real registry lookup and library loading, so the options cross the
    // library's boundary instead of staying in a test class.
    parts.makeComponent = [registry](std::u16string& error) {
        return CreateSendEmailComponent({{registry}, {}}, error);
    };
    parts.makeSecretStore = [] {
        auto none = std::make_unique<testsupport::FakeSecretStore>();
        // An absent store forces the prompt, so the password that arrives must be the typed one.
        none->present = false;
        return none;
    };
    parts.endProgram = [] {};
    SystemWindow window(
        [](SystemWindowEvents& events) { return std::make_unique<TestWindowView>(events); },
        std::move(parts));
    window.Show();
    const int before = receivedCalls();
    window.onButton(0);
    ASSERT_EQ(receivedCalls(), before + 1);
    EXPECT_EQ(receivedOption(0), u"tls");
    EXPECT_EQ(receivedOption(1), u"taro");
    EXPECT_EQ(receivedOption(2), u"typed-pw");
    EXPECT_EQ(receivedOption(3), u"/etc/ssl/company-ca.pem");

    // Logged out in the settings: the next send clears every option.
    MailSecurity = {};
    window.onButton(0);
    // Starts at 1 because option 0 does not become empty: the default security setting is sent as
    // "none".
    for (int i = 1; i < 4; ++i) EXPECT_EQ(receivedOption(i), u"") << i;
    EXPECT_EQ(receivedOption(0), u"none");
    // The one prompt belongs to the first send; the second has no user name and does not ask.
    EXPECT_EQ(services.passwordPrompts.size(), 1u);
}
