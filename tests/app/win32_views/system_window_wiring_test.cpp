// SPDX-License-Identifier: MIT
// The main window's logic (SystemWindow) with its Win32 view, as Tansaku.exe runs them:
// the load fills the window from a machine of the test's, the send without a mail
// component says why, the settings button and the about item open their dialogs above
// the window, a mail box selects its text, and the close box ends the program once.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_win32.h"
#include "base/window/recording_services.h"
#include "base/window/ui_win32.h"
#include "settings/about_box_win32.h"
#include "settings/settings_dialog_win32.h"
#include "settings/settings_file.h"
#include "tests/support/on_window_win32.h"
#include "tests/app/fixture_machine.h"

using tansaku::MailField;
using tansaku::SystemWindow;
using tansaku::SystemWindowWin32;
using tansaku::panel::Label;
using tansaku::ui::win32::WindowText;

namespace {

// Runs SystemWindow with its real Win32 view inside the test process and drives it with window
// messages, reading the results back from the controls. SetUp builds the window over a fixture
// machine, an empty drive list and a mail component that cannot be made, then shows it, so a test
// body starts after the load. The window owns the view, and the fixture keeps a plain pointer to
// it for handles and control ids. Message boxes land in the recording services, while two counters
// note the component attempts and the program ends.
class SystemWindowWiring : public testing::Test {
  protected:
    void SetUp() override {
        // No settings file: the dialogs read nothing and the tests save nothing.
        tansaku::IniFilePath = std::filesystem::temp_directory_path() / "tansaku-wiring-none.ini";
        // The order is server, port, from, to, subject. These are the values the load puts into
        // the mail boxes.
        tansaku::MailSettings = {u"mail.example.jp", u"25", u"pc-report@example.jp",
                                 u"kanri@example.jp", u"PC情報"};
        SystemWindow::Parts parts;
        parts.makeSystem = [] {
            return std::make_unique<tansaku::probes::clsSystem>(
                std::make_unique<testapp::FixtureMachine>());
        };
        parts.readDrives = [] { return std::vector<tansaku::DriveInfo>{}; };
        // A null component together with a filled error is how this factory reports failure; the
        // window shows that text in its box.
        parts.makeComponent = [this](std::u16string& error) {
            ++componentTries;
            error = u"メール送信コンポーネント (Hikyaku.clsSendEmail) を作れません。";
            return std::unique_ptr<tansaku::MailComponent>();
        };
        parts.endProgram = [this] { ++ends; };
        window = std::make_unique<SystemWindow>(
            [this](tansaku::SystemWindowEvents& events) {
                auto made = std::make_unique<SystemWindowWin32>(events);
                // The address is taken before ownership passes to the window, so view is valid
                // only as long as window is.
                view = made.get();
                return made;
            },
            std::move(parts));
        window->Show();
    }
    HWND control(int id) const { return view->control(id); }

    tansaku::ui::RecordingServices services;
    // Members are destroyed in reverse order, so the window goes first, while the recording
    // services and their scope still exist.
    tansaku::ui::ScopedServices scope{services};
    SystemWindowWin32* view = nullptr;
    std::unique_ptr<SystemWindow> window;
    int componentTries = 0;
    int ends = 0;
};

}  // namespace

TEST_F(SystemWindowWiring, TheLoadFillsTheWindowFromTheProbes) {
    HWND main = view->window();
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(WindowText(main), u"Tansaku");
    EXPECT_EQ(view->statusText(), u"PCの情報を表示しました。");
    // Control ids run in the order of the enum, so a label's id is the first label's id plus its
    // Label value. The mail boxes count from txtSmtpServer by MailField in the same way.
    EXPECT_EQ(WindowText(control(SystemWindowWin32::lblValue0 + static_cast<int>(Label::NetworkAdapter))),
              u"Intel(R) PRO/1000 MT");
    EXPECT_EQ(WindowText(control(SystemWindowWin32::lblValue0 + static_cast<int>(Label::MemoryLoad))),
              u"42 %");
    EXPECT_EQ(WindowText(control(SystemWindowWin32::txtSmtpServer + static_cast<int>(MailField::SmtpServer))),
              u"mail.example.jp");
    EXPECT_EQ(WindowText(control(SystemWindowWin32::txtSmtpServer + static_cast<int>(MailField::SmtpSubject))),
              u"PC情報");
    // Centred on the work area.
    RECT place{}, work{};
    GetWindowRect(main, &place);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Integer halving can drop half a pixel on either side, for example (101 + 300) / 2 gives 200,
    // hence the tolerance of 1.
    EXPECT_NEAR((place.left + place.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((place.top + place.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(SystemWindowWiring, ASendWithoutTheComponentSaysWhyAndTheProgramGoesOn) {
    // Two plain spaces lead and one full-width space trails, so the trim has to know both kinds.
    SetWindowTextW(control(SystemWindowWin32::txtSmtpServer), L"  relay.example.jp　");
    // SendMessageW returns after the click has been handled, so the results can be checked at
    // once.
    SendMessageW(control(SystemWindowWin32::cmdButton0), BM_CLICK, 0, 0);
    EXPECT_EQ(componentTries, 1);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, u"メール送信コンポーネント (Hikyaku.clsSendEmail) を作れません。");
    EXPECT_EQ(services.boxes[0].caption, u"Tansaku");
    EXPECT_EQ(view->statusText(), u"PC情報のメール送信に失敗しました。");
    EXPECT_EQ(tansaku::MailSettings.SmtpServer, u"relay.example.jp") << "trimmed";
    EXPECT_EQ(ends, 0);
}

TEST_F(SystemWindowWiring, AMailBoxSelectsItsWholeTextOnFocus) {
    HWND to = control(SystemWindowWin32::txtSmtpServer + static_cast<int>(MailField::SmtpTo));
    // Leaves an empty selection after the second character, so a full selection later can only
    // come from the focus change.
    SendMessageW(to, EM_SETSEL, 2, 2);
    SetFocus(to);
    tansaku::ui::win32::ProcessPendingUiMessages();
    // 9 is neither of the expected results, 0 and 16, so positions that were not filled in fail
    // the test.
    DWORD start = 9, end = 9;
    SendMessageW(to, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, std::u16string(u"kanri@example.jp").size());
}

TEST_F(SystemWindowWiring, TheSettingsButtonAndTheAboutItemOpenTheirDialogsAboveTheWindow) {
    HWND main = view->window();
    HWND settingsOwner = nullptr, aboutOwner = nullptr;
    bool mainDisabled = false;
    std::u16string server;
    // The handler must be in place before the click below, because that call returns only after
    // the modal dialog has closed. The handler also has to close the dialog, or the test would
    // hang there.
    testsupport::OnWindow settings(L"設定 - Tansaku", [&](HWND dialog) {
        settingsOwner = GetWindow(dialog, GW_OWNER);
        mainDisabled = !IsWindowEnabled(main);
        server = WindowText(GetDlgItem(dialog, tansaku::SettingsDialogWin32::txtSmtpServer));
        SendMessageW(GetDlgItem(dialog, tansaku::SettingsDialogWin32::cmdButton0 + 1), BM_CLICK, 0, 0);
    });
    SendMessageW(control(SystemWindowWin32::cmdButton0 + 1), BM_CLICK, 0, 0);
    EXPECT_TRUE(settings.ran());
    EXPECT_EQ(settingsOwner, main);
    EXPECT_TRUE(mainDisabled) << "modal above the main window";
    EXPECT_TRUE(IsWindowEnabled(main)) << "and usable again once it closed";

    testsupport::OnWindow about(L"Tansakuのﾊﾞｰｼﾞｮﾝ情報", [&](HWND box) {
        aboutOwner = GetWindow(box, GW_OWNER);
        SendMessageW(GetDlgItem(box, tansaku::AboutBoxWin32::cmdOK), BM_CLICK, 0, 0);
    });
    // A zero high word and a zero lParam make this look like a menu choice rather than a control's
    // notification.
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(SystemWindowWin32::mnuFileItem0 + 3, 0), 0);
    EXPECT_TRUE(about.ran());
    EXPECT_EQ(aboutOwner, main);
    EXPECT_EQ(ends, 0);
}

TEST_F(SystemWindowWiring, TheCloseBoxAndTheExitItemEndTheProgramOnce) {
    SendMessageW(view->window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(ends, 1);
    // Exit after the close box takes the second way to the end of the program, and the count must
    // stay at 1.
    SendMessageW(view->window(), WM_COMMAND, MAKEWPARAM(SystemWindowWin32::mnuFileItem0 + 0, 0), 0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(IsWindowVisible(view->window()));
}
