// SPDX-License-Identifier: MIT
// Opens the help through the help system's Win32 calls, as the main window's menu does, and
// prints what the HTML help viewer shows, for help_file_test.py to read:
//   window <class>            each top-level window of this process that the request made
//   title <UTF-8 text>        its caption
//   contents <UTF-8 text>     each first-level entry of its contents tree
//   after quit <n>            how many of those windows are left after HelpQuit
// Usage: help_viewer_probe.exe HELP_FILE
//
// With --opened it stands in for the browser (the test makes it the program that opens
// .html pages): it writes the page it was given, as UTF-8, into the file that the
// environment variable HELP_PROBE_RECORD names.
//   help_viewer_probe.exe --opened PAGE

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/help/help_system.h"

namespace {

std::string utf8(const wchar_t* text, int length = -1) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();
    return out;
}

std::vector<HWND> processWindows() {
    std::vector<HWND> found;
    ::EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            if (process == ::GetCurrentProcessId())
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void pump(DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (::GetTickCount64() < end) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

void printContents(HWND window) {
    HWND tree = ::FindWindowExW(window, nullptr, L"SysTreeView32", nullptr);
    for (HWND child = ::GetWindow(window, GW_CHILD); !tree && child;
         child = ::GetWindow(child, GW_HWNDNEXT))
        tree = ::FindWindowExW(child, nullptr, L"SysTreeView32", nullptr);
    if (!tree) return;
    for (auto item = reinterpret_cast<HTREEITEM>(
             ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         item; item = reinterpret_cast<HTREEITEM>(
                   ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        wchar_t text[256] = {};
        TVITEMW record{};
        record.mask = TVIF_TEXT;
        record.hItem = item;
        record.pszText = text;
        record.cchTextMax = 256;
        ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));
        std::printf("contents %s\n", utf8(text).c_str());
    }
}

}  // namespace

int recordOpened(const wchar_t* page) {
    wchar_t record[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"HELP_PROBE_RECORD", record, MAX_PATH)) return 3;
    HANDLE file = ::CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    const std::string text = utf8(page);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--opened") return recordOpened(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: help_viewer_probe.exe HELP_FILE\n");
        return 2;
    }
    tansaku::HelpFilePath() = reinterpret_cast<const char16_t*>(argv[1]);
    const std::vector<HWND> before = processWindows();
    tansaku::HelpContents();
    pump(500);
    std::vector<HWND> made;
    for (HWND window : processWindows()) {
        bool old = false;
        for (HWND known : before) old = old || known == window;
        if (old || !::IsWindowVisible(window)) continue;
        made.push_back(window);
        wchar_t name[256] = {}, title[256] = {};
        ::GetClassNameW(window, name, 256);
        ::GetWindowTextW(window, title, 256);
        std::printf("window %s\ntitle %s\n", utf8(name).c_str(), utf8(title).c_str());
        printContents(window);
    }
    tansaku::HelpQuit();
    pump(200);
    int left = 0;
    for (HWND window : made) left += ::IsWindow(window) ? 1 : 0;
    std::printf("after quit %d\n", left);
    return 0;
}
