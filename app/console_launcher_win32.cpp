// SPDX-License-Identifier: MIT
// Tansaku.com: Tansaku.exe for the console. Tansaku.exe is a program of the GUI
// subsystem, which cmd.exe and PowerShell start without waiting for it: the prompt would
// come back before the report and the exit status would be lost. This small console
// program stands beside it under the same name: "Tansaku --report" typed at a prompt finds
// Tansaku.com first (PATHEXT lists .COM before .EXE), which starts Tansaku.exe with the
// same arguments and the same standard handles, waits for it and ends with its exit status.

#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name, as the system handed it over (a leading
// blank included), so that every argument reaches Tansaku.exe exactly as it was typed.
const wchar_t* afterProgramName(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    return line;
}

void say(const std::wstring& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain() {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return 69;
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"Tansaku.exe";
    std::wstring line = L"\"" + program + L"\"" + afterProgramName(GetCommandLineW());

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // Ctrl+C reaches Tansaku.exe through the console they share; this one waits for it.
    SetConsoleCtrlHandler(nullptr, TRUE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &started)) {
        const DWORD why = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, why, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        say(L"tansaku: " + program + L" を起動できません: " +
            (text ? std::wstring(text) : L"エラー " + std::to_wstring(why) + L"\r\n"));
        if (text) LocalFree(text);
        return 69;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hProcess);
    return static_cast<int>(status);
}
