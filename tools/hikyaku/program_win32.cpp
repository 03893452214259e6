// SPDX-License-Identifier: MIT
// The hikyaku program on Windows: UTF-16 arguments from wmain, text to a console through
// WriteConsoleW and to a pipe or file as UTF-8, the password asked on the console without
// echo. The component is registered with regsvr32, not by this program.

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/program_platform.h"

namespace hikyaku::cli {
namespace {

void write(DWORD which, std::u16string_view text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = toWide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A pipe or a file gets UTF-8 bytes, as on Linux. A failed write is let go.
    const std::string bytes = toUtf8(text);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                       &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

}  // namespace

void writeOutput(std::u16string_view text) { write(STD_OUTPUT_HANDLE, text); }
void writeError(std::u16string_view text) { write(STD_ERROR_HANDLE, text); }

std::optional<std::u16string> askPassword(const std::u16string& user) {
    // The console itself, not standard input, which may be a pipe.
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD saved = 0;
    if (!GetConsoleMode(in, &saved)) {
        CloseHandle(in);
        return std::nullopt;
    }
    SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    const std::wstring prompt = toWide(user + u" のパスワード: ");
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE)
        WriteConsoleW(out, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
    std::wstring line;
    wchar_t c = 0;
    DWORD read = 0;
    while (ReadConsoleW(in, &c, 1, &read, nullptr) && read == 1 && c != L'\n') line += c;
    c = 0;
    SetConsoleMode(in, saved);
    if (out != INVALID_HANDLE_VALUE) {
        // The line end that the hidden echo did not show.
        WriteConsoleW(out, L"\r\n", 2, &written, nullptr);
        CloseHandle(out);
    }
    CloseHandle(in);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::u16string password = fromWide(line);
    SecureZeroMemory(line.data(), line.capacity() * sizeof(wchar_t));
    return password;
}

std::optional<std::u16string> takePasswordFromEnvironment() {
    wchar_t* value = _wgetenv(L"HIKYAKU_PASSWORD");
    if (!value) return std::nullopt;
    std::u16string password = fromWide(value);
    // Not handed on to anything this process might start: gone from the runtime's copy
    // of the environment and from the process's own.
    SecureZeroMemory(value, std::wcslen(value) * sizeof(wchar_t));
    _wputenv(L"HIKYAKU_PASSWORD=");
    SetEnvironmentVariableW(L"HIKYAKU_PASSWORD", nullptr);
    return password;
}

int recordRegistration(bool registering) {
    writeError(registering
                   ? u"hikyaku: Windows ではコンポーネントを regsvr32 Hikyaku.dll で登録します\n"
                   : u"hikyaku: Windows ではコンポーネントの登録を regsvr32 /u Hikyaku.dll "
                     u"で消します\n");
    return ExitUsage;
}

// Windows writes no dump of a process unless one is asked for (Windows Error Reporting,
// a debugger); the password's pages are kept apart and locked all the same (SecretText).
std::shared_ptr<void> keepOutOfCoreDumps() { return nullptr; }

namespace {
// The job needs its send window, a top-level window. A process without a usable desktop (a
// session that has none, a display driver that did not load) can make none: it is tried
// with a hidden window of the same kind, never shown.
bool canMakeWindows() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
}
}  // namespace

SendReadiness prepareSend(WindowChoice) {
    // The component shows its own send window, also with --no-gui.
    if (!canMakeWindows()) {
        writeError(
            u"hikyaku: 送信ウィンドウを作れません "
            u"(使えるデスクトップがありません)。メールは送っていません\n");
        return {nullptr, ExitUnavailable};
    }
    return {};
}

}  // namespace hikyaku::cli

int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(hikyaku::cli::fromWide(argv[i]));
    return hikyaku::cli::runProgram(arguments);
}
