// SPDX-License-Identifier: MIT
// The help system's Win32 calls with the platform's launching calls recorded: which call
// each request makes, with which file, with and without the HTML help viewer.

#include <gtest/gtest.h>

#include <windows.h>

#include <htmlhelp.h>

#include <string>
#include <vector>

#include "app/help/help_system.h"
#include "app/help/help_system_win32.h"
#include "app/start_up/start_up.h"

namespace tansaku {
namespace {

struct Call {
    std::string name;  // "htmlHelp" or "openInBrowser"
    std::u16string file;
    UINT command = 0;
    bool withCaller = false;
    DWORD_PTR data = 0;

    bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* out) {
    *out << call.name << "(" << std::string(call.file.begin(), call.file.end()) << ", "
         << call.command << ", caller " << call.withCaller << ", data " << call.data << ")";
}

class RecordedCalls final : public HelpCalls {
  public:
    explicit RecordedCalls(bool viewer) : viewer_(viewer) {}

    bool loadViewer() override {
        ++loads;
        return viewer_;
    }
    HWND htmlHelp(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data) override {
        calls.push_back({"htmlHelp", file ? reinterpret_cast<const char16_t*>(file) : u"",
                         command, caller != nullptr, data});
        return nullptr;
    }
    bool openInBrowser(const wchar_t* file) override {
        calls.push_back({"openInBrowser", reinterpret_cast<const char16_t*>(file)});
        return true;
    }

    int loads = 0;
    std::vector<Call> calls;

  private:
    bool viewer_;
};

constexpr char16_t kHelpFile[] = u"C:\\Program Files\\探索\\Tansaku.chm";

class HelpSystemWin32 : public ::testing::Test {
  protected:
    void use(RecordedCalls& calls) {
        SetHelpCalls(&calls);
        HelpFilePath() = kHelpFile;
    }
    void TearDown() override {
        SetHelpCalls(nullptr);
        HelpFilePath().clear();
    }
};

const Call kShowContents{"htmlHelp", kHelpFile, HH_DISPLAY_TOC, false, 0};
const Call kCloseAll{"htmlHelp", u"", HH_CLOSE_ALL, false, 0};

TEST_F(HelpSystemWin32, TheViewerShowsTheHelpFileAtItsContentsEachTimeAndClosesAtQuit) {
    RecordedCalls calls(true);
    use(calls);
    HelpContents();
    HelpContents();  // asked again: the same request again, nothing remembered
    HelpQuit();
    EXPECT_EQ(calls.calls, (std::vector<Call>{kShowContents, kShowContents, kCloseAll}));
}

TEST_F(HelpSystemWin32, WithoutTheViewerTheBrowserOpensThePagesBesideTheHelpFile) {
    RecordedCalls calls(false);
    use(calls);
    HelpContents();
    HelpContents();
    // The browser's window is its own: the quit closes nothing and loads nothing.
    HelpQuit();
    const Call browser{"openInBrowser", u"C:\\Program Files\\探索\\help\\index.html"};
    EXPECT_EQ(calls.calls, (std::vector<Call>{browser, browser}));
    EXPECT_EQ(calls.loads, 2);
}

TEST_F(HelpSystemWin32, QuitWithoutHelpShownNeitherLoadsNorCallsTheViewer) {
    RecordedCalls calls(true);
    use(calls);
    HelpQuit();
    EXPECT_EQ(calls.loads, 0);
    EXPECT_TRUE(calls.calls.empty());
    // Once shown and quit, a second quit (the window closed twice) asks nothing more.
    HelpContents();
    HelpQuit();
    HelpQuit();
    EXPECT_EQ(calls.calls, (std::vector<Call>{kShowContents, kCloseAll}));
}

TEST(HelpBrowserPage, IsTheHelpFolderBesideTheHelpFile) {
    struct Case {
        const char16_t* helpFile;
        const char16_t* page;
    } cases[] = {
        {u"C:\\Program Files\\Tansaku\\Tansaku.chm", u"C:\\Program Files\\Tansaku\\help\\index.html"},
        {u"C:\\Tansaku.chm", u"C:\\help\\index.html"},  // the program at a drive's root
        {u"\\\\server\\share\\探索\\Tansaku.chm", u"\\\\server\\share\\探索\\help\\index.html"},
        {u"D:/stick/Tansaku.chm", u"D:/stick/help\\index.html"},
        {u"Tansaku.chm", u"help\\index.html"},  // no folder: beside the current one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpBrowserPage(c.helpFile), c.page);
    }
}

TEST(HelpFileLocation, IsTheHelpFileBesideTheProgramWithOneSeparator) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* helpFile;
    } cases[] = {
        {L"C:\\Program Files\\Tansaku", L"C:\\Program Files\\Tansaku\\Tansaku.chm"},
        {L"C:\\Program Files\\Tansaku\\", L"C:\\Program Files\\Tansaku\\Tansaku.chm"},
        {L"E:\\", L"E:\\Tansaku.chm"},  // the program at a drive's root (a stick)
        {L"\\\\server\\share\\探索", L"\\\\server\\share\\探索\\Tansaku.chm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpFileLocation(c.folder).wstring(), c.helpFile);
    }
}

}  // namespace
}  // namespace tansaku
