// SPDX-License-Identifier: MIT
// ShowSettingsDialog and ShowAboutBox on Windows as the main window calls them: the Win32
// dialogs with the shared logic on a real settings file, worked through their controls
// while their modal loops run, message boxes answered by the recording services.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "base/window/recording_services.h"
#include "base/window/ui_win32.h"
#include "settings/about_box_win32.h"
#include "settings/dialogs.h"
#include "settings/settings_dialog_win32.h"
#include "settings/settings_file.h"
#include "tests/support/on_window_win32.h"

using tansaku::AboutBoxWin32;
using tansaku::SettingsDialogWin32;
using tansaku::ui::win32::WindowText;

namespace {

// The helpers find the open windows by these captions, so they must match the dialogs' texts
// exactly.
const wchar_t* const SettingsCaption = L"設定 - Tansaku";
const wchar_t* const AboutCaption = L"Tansakuのﾊﾞｰｼﾞｮﾝ情報";

// Keeps a copy of every record it is handed, so a test can count the updates as well as read them;
// an empty list shows that nothing was passed on.
struct MainWindow final : tansaku::MailFieldsTarget {
    std::vector<tansaku::MailSettingsRecord> updates;
    void setMailFields(const tansaku::MailSettingsRecord& settings) override {
        updates.push_back(settings);
    }
};

// Puts a known settings file in a temporary folder and points the global IniFilePath at it. Each
// test creates one before opening a dialog. The process id in the folder's name keeps test
// processes running side by side apart.
class SettingsFile {
  public:
    SettingsFile() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tansaku-dialogs-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "Tansaku.ini";
        // Code page 932 bytes, as the program writes them: "件名" is 8C 8F 96 BC.
        std::ofstream(path_, std::ios::binary)
            << "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nSmtpPort=25\r\n"
               "From=pc-report@example.jp\r\nTo=kanri@example.jp\r\nSubject=PC\x8f\xee\x95\xf1\r\n";
        // The stream above is a temporary that closes at the end of its statement, so the file is
        // complete before anything can read it through this path.
        tansaku::IniFilePath = path_;
    }
    ~SettingsFile() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the test program.
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string bytes() const {
        // Binary mode keeps the \r\n line ends; text mode would turn them into \n, and the search
        // for a whole line with its ending would fail.
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

HWND Item(HWND window, int id) { return GetDlgItem(window, id); }

}  // namespace

TEST(ShowSettingsDialogWin32, ShowsTheFileSavesTrimmedValuesAndUpdatesTheMainWindow) {
    SettingsFile file;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    MainWindow mainWindow;
    std::u16string loadedServer, loadedSubject, caption;
    // Must exist before ShowSettingsDialog, which does not return until the dialog closes. The
    // callback works the dialog meanwhile and copies its texts out, because the controls are gone
    // by the time the checks run.
    testsupport::OnWindow act(SettingsCaption, [&](HWND dialog) {
        caption = WindowText(dialog);
        loadedServer = WindowText(Item(dialog, SettingsDialogWin32::txtSmtpServer));
        loadedSubject = WindowText(Item(dialog, SettingsDialogWin32::txtSubject));
        SetWindowTextW(Item(dialog, SettingsDialogWin32::txtSmtpServer), L" relay.example.jp ");
        // The outer blanks here are full-width ones, while the server above has ordinary spaces.
        // Both kinds must be trimmed, and the full-width brackets inside must stay.
        SetWindowTextW(Item(dialog, SettingsDialogWin32::txtSubject), L"　PC情報（週報）　");
        // The buttons have consecutive ids: 0 saves, 1 cancels and 2 opens the about box. A
        // successful save closes the dialog and so ends the modal loop.
        SendMessageW(Item(dialog, SettingsDialogWin32::cmdButton0), BM_CLICK, 0, 0);
    });
    tansaku::ShowSettingsDialog({}, mainWindow, {});

    EXPECT_TRUE(act.ran());
    EXPECT_EQ(caption, u"設定 - Tansaku");
    EXPECT_EQ(loadedServer, u"mail.example.jp");
    EXPECT_EQ(loadedSubject, u"PC情報");
    ASSERT_EQ(mainWindow.updates.size(), 1u);
    EXPECT_EQ(mainWindow.updates[0].SmtpServer, u"relay.example.jp");
    EXPECT_EQ(mainWindow.updates[0].Subject, u"PC情報（週報）");
    // The trimmed value has to arrive in three places: the record given to the main window, the
    // global MailSettings and the file.
    EXPECT_EQ(tansaku::MailSettings.SmtpServer, u"relay.example.jp");
    EXPECT_NE(file.bytes().find("SmtpServer=relay.example.jp\r\n"), std::string::npos) << file.bytes();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, u"設定が変更されました！");
    EXPECT_EQ(testsupport::ThreadWindow(SettingsCaption), nullptr) << "the dialog is gone";
}

TEST(ShowSettingsDialogWin32, ABlankFieldIsNamedGetsTheFocusAndNothingIsSaved) {
    SettingsFile file;
    const std::string before = file.bytes();
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    MainWindow mainWindow;
    bool focusInFrom = false, stillOpen = false;
    testsupport::OnWindow act(SettingsCaption, [&](HWND dialog) {
        // Two fields are blank, one holding only spaces and one empty, to show that spaces count
        // as blank and that only the first of the two is reported.
        SetWindowTextW(Item(dialog, SettingsDialogWin32::txtFrom), L"   ");
        SetWindowTextW(Item(dialog, SettingsDialogWin32::txtTo), L"");
        HWND from = Item(dialog, SettingsDialogWin32::txtFrom);
        // Save until the focus lands (the first try may find another test's window in front).
        focusInFrom = testsupport::TakeFocus(dialog, from, [&] {
            // The focus is first moved to the save button, so it can only be in the From field
            // afterwards if the refused save put it there.
            SetFocus(Item(dialog, SettingsDialogWin32::cmdButton0));
            SendMessageW(Item(dialog, SettingsDialogWin32::cmdButton0), BM_CLICK, 0, 0);
        });
        stillOpen = IsWindowVisible(dialog) != FALSE;
        // Cancel ends the modal loop; the refused save has left the dialog open.
        SendMessageW(Item(dialog, SettingsDialogWin32::cmdButton0 + 1), BM_CLICK, 0, 0);
    });
    tansaku::ShowSettingsDialog({}, mainWindow, {});

    ASSERT_TRUE(act.ran());
    // An empty list would let the loop below pass without checking anything. The number of boxes
    // is left open because the save may be tried more than once.
    ASSERT_FALSE(services.boxes.empty());
    for (const auto& box : services.boxes) {
        EXPECT_EQ(box.text, u"送信者アドレスを指定してください。") << "the first blank field only";
    }
    EXPECT_TRUE(focusInFrom);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(mainWindow.updates.empty());
    EXPECT_EQ(file.bytes(), before) << "Cancel saves nothing";
}

TEST(ShowSettingsDialogWin32, TheVersionButtonOpensTheAboutBoxAboveTheDialog) {
    SettingsFile file;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    MainWindow mainWindow;
    HWND settings = nullptr, aboutOwner = nullptr;
    bool settingsDisabled = false;
    std::u16string memoryLine, version;
    // Declared out here so that it outlives the callback that creates it and can be asked
    // afterwards whether it ran.
    std::unique_ptr<testsupport::OnWindow> onAbout;
    testsupport::OnWindow act(SettingsCaption, [&](HWND dialog) {
        settings = dialog;
        // Set up before the version button is clicked, because that click does not return until
        // the about box has closed. The owner and its disabled state are read in here, as they
        // hold only while the box is open.
        onAbout = std::make_unique<testsupport::OnWindow>(AboutCaption, [&](HWND about) {
            aboutOwner = GetWindow(about, GW_OWNER);
            settingsDisabled = !IsWindowEnabled(settings);
            memoryLine = WindowText(Item(about, AboutBoxWin32::lblDisclaimer));
            version = WindowText(Item(about, AboutBoxWin32::lblVersion));
            SendMessageW(Item(about, AboutBoxWin32::cmdOK), BM_CLICK, 0, 0);
        });
        SendMessageW(Item(dialog, SettingsDialogWin32::cmdButton0 + 2), BM_CLICK, 0, 0);
        // The about box has closed; the dialog is usable again and keeps its edits.
        SendMessageW(Item(dialog, SettingsDialogWin32::cmdButton0 + 1), BM_CLICK, 0, 0);
    });
    // The memory reader returns bytes and the box shows kilobytes: 536281088 / 1024 = 523712,
    // written with a thousands separator as 523,712.
    tansaku::ShowSettingsDialog({}, mainWindow, {{}, [] { return std::uint64_t{536281088}; }});

    // The pointer is still null if the settings callback never ran, so it is tested before it is
    // used.
    ASSERT_TRUE(onAbout && onAbout->ran());
    EXPECT_EQ(aboutOwner, settings);
    EXPECT_TRUE(settingsDisabled) << "modal above the dialog";
    EXPECT_EQ(memoryLine, u"Windowsが使用できる物理ﾒﾓﾘ: 523,712 KB");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the version number free to change.
    EXPECT_EQ(version.rfind(u"Version ", 0), 0u);
    EXPECT_TRUE(mainWindow.updates.empty());
}

TEST(ShowAboutBoxWin32, ShowsTheProgramsTextsAndClosesWithOk) {
    SettingsFile file;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    std::u16string caption, title, memoryLine;
    testsupport::OnWindow act(AboutCaption, [&](HWND about) {
        caption = WindowText(about);
        title = WindowText(Item(about, AboutBoxWin32::lblTitle));
        memoryLine = WindowText(Item(about, AboutBoxWin32::lblDisclaimer));
        // Enter presses the default button, OK.
        SendMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    int reads = 0;
    // The reader counts its calls, to show that opening the box asks for the memory size just
    // once, and returns 0 to reach the case without a figure.
    tansaku::ShowAboutBox({}, {{}, [&] {
                                   ++reads;
                                   return std::uint64_t{0};
                               }});
    ASSERT_TRUE(act.ran());
    EXPECT_EQ(caption, u"Tansakuのﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(title, u"Tansaku");
    // The text around the figure stays, which is why two spaces stand before KB.
    EXPECT_EQ(memoryLine, u"Windowsが使用できる物理ﾒﾓﾘ:  KB") << "no figure for 0";
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(testsupport::ThreadWindow(AboutCaption), nullptr);
}
