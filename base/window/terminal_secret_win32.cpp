// SPDX-License-Identifier: MIT
#include <windows.h>

#include "base/window/terminal_secret.h"

namespace tansaku::ui {

bool ReadTerminalSecret(const std::u16string& question, std::u16string& answer) {
    // The console itself, as the program's standard handles may be redirected.
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return false;
    }
    // Echo goes off before the question shows, so that nothing typed as soon as it is
    // seen can be echoed.
    SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const std::u16string text = question + u" ";
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE) {
        WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text.data()),
                      static_cast<DWORD>(text.size()), &written, nullptr);
    }

    std::u16string line;
    bool ended = false;
    wchar_t unit = 0;
    DWORD read = 0;
    while (ReadConsoleW(in, &unit, 1, &read, nullptr) && read == 1) {
        if (unit == L'\n') {
            ended = true;
            break;
        }
        if (unit != L'\r') line.push_back(static_cast<char16_t>(unit));
    }
    unit = 0;
    SetConsoleMode(in, mode);
    if (out != INVALID_HANDLE_VALUE) {
        WriteConsoleW(out, L"\r\n", 2, &written, nullptr);
        CloseHandle(out);
    }
    CloseHandle(in);
    if (ended) answer = line;
    volatile char16_t* units = line.data();
    for (std::size_t i = 0; i < line.size(); ++i) units[i] = 0;
    return ended;
}

}  // namespace tansaku::ui
