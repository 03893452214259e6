// SPDX-License-Identifier: MIT
// Plays the user of Tansaku.exe's main window from another process: starts the program,
// waits for its window to show the machine, types the five mail boxes (WM_SETTEXT), clicks
// "送信(&S)" (BM_CLICK) and waits for the status bar to say how the send went, answering
// any message box on the way with OK, then closes the window and waits for the program.
//   window_send_driver.exe PROGRAM SETTINGS SERVER PORT TO FROM SUBJECT
// Writes UTF-8 lines to standard output: "box: TEXT" for each box seen (its lines joined
// by " / "), "status: TEXT" once the send has ended, "exit: N" for the program's status.
// Exit status 0 when every step was done (what was seen is the caller's to judge), 2 when
// a step did not come about in time.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_win32.h"

namespace {

using tansaku::SystemWindowWin32;

DWORD program_id = 0;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

void Say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::wstring TextOf(HWND window) {
    // WM_GETTEXT crosses processes (the system copies the text back).
    wchar_t buffer[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return buffer;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The program's visible top-level windows.
std::vector<HWND> ProgramWindows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == program_id && IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND MainWindow() {
    for (HWND window : ProgramWindows())
        if (GetDlgItem(window, SystemWindowWin32::StatusBar1) && GetDlgItem(window, SystemWindowWin32::txtSmtpServer))
            return window;
    return nullptr;
}

// A message box: a dialog with the box's text control (id 0xFFFF) and an OK button.
bool AnswerBoxes() {
    bool any = false;
    for (HWND window : ProgramWindows()) {
        if (ClassOf(window) != L"#32770") continue;
        HWND text = GetDlgItem(window, 0xFFFF);
        if (!text || !GetDlgItem(window, IDOK)) continue;
        std::wstring shown = TextOf(text);
        for (std::size_t at; (at = shown.find(L"\r\n")) != std::wstring::npos;) shown.replace(at, 2, L" / ");
        for (std::size_t at; (at = shown.find(L'\n')) != std::wstring::npos;) shown.replace(at, 1, L" / ");
        Say("box: " + Utf8(TextOf(window)) + ": " + Utf8(shown));
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        any = true;
    }
    return any;
}

template <typename Done>
bool WaitFor(Done done, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

std::wstring Status(HWND main) { return TextOf(GetDlgItem(main, SystemWindowWin32::StatusBar1)); }

int Fail(const std::string& why, HANDLE process) {
    Say("fail: " + why);
    if (process) TerminateProcess(process, 99);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 8) {
        std::fputs("usage: window_send_driver PROGRAM SETTINGS SERVER PORT TO FROM SUBJECT\n", stderr);
        return 64;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" --settings \"" + argv[2] + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &started))
        return Fail("the program does not start", nullptr);
    CloseHandle(started.hThread);
    program_id = started.dwProcessId;
    HANDLE process = started.hProcess;

    HWND main = nullptr;
    if (!WaitFor([&] { return (main = MainWindow()) && Status(main) == std::wstring(L"PCの情報を表示しました。"); },
                 90000))
        return Fail("the main window did not show the machine", process);

    const struct {
        tansaku::MailField field;
        const wchar_t* text;
    } typed[] = {{tansaku::MailField::SmtpServer, argv[3]},
                 {tansaku::MailField::SmtpPort, argv[4]},
                 {tansaku::MailField::SmtpTo, argv[5]},
                 {tansaku::MailField::SmtpFrom, argv[6]},
                 {tansaku::MailField::SmtpSubject, argv[7]}};
    for (const auto& box : typed) {
        HWND edit = GetDlgItem(main, SystemWindowWin32::txtSmtpServer + static_cast<int>(box.field));
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(box.text), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
        if (TextOf(edit) != box.text) return Fail("a mail box did not take its text", process);
    }

    // Posted: the click runs the send in the program's own thread, which shows the mail
    // component's window and may show a box meanwhile.
    PostMessageW(GetDlgItem(main, SystemWindowWin32::cmdButton0), BM_CLICK, 0, 0);
    std::wstring status;
    if (!WaitFor(
            [&] {
                AnswerBoxes();
                status = Status(main);
                return status == std::wstring(L"PC情報のメール送信を完了しました。") ||
                       status == std::wstring(L"PC情報のメール送信に失敗しました。");
            },
            120000))
        return Fail("the send did not end: " + Utf8(status), process);
    WaitFor([] { return !AnswerBoxes(); }, 3000);  // a box shown just before the status
    Say("status: " + Utf8(status));

    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) return Fail("the program did not end", process);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    Say("exit: " + std::to_string(code));
    return 0;
}
