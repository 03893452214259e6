// SPDX-License-Identifier: MIT
// The terminal face's platform parts on Windows. Output straight to the process's standard handles (a
// program of the GUI subsystem has no C streams of its own unless started with
// redirection): a console gets UTF-16 through WriteConsoleW and shows Japanese whatever
// its code page; a pipe or a file gets UTF-8 bytes, the same bytes as on Linux. The
// environment through its UTF-16 form.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "app/terminal/terminal_face.h"
#include "base/text/file_names.h"

namespace tansaku {

void WriteText(std::FILE* stream, const std::u16string& text) {
    // Whatever the C runtime buffered for the stream goes first.
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console takes at most a few thousand units a call on older systems.
        constexpr std::size_t Piece = 8192;
        for (std::size_t done = 0; done < text.size();) {
            std::size_t count = std::min(Piece, text.size() - done);
            // A surrogate pair stays whole.
            if (count < text.size() - done && text[done + count - 1] >= 0xD800 &&
                text[done + count - 1] <= 0xDBFF)
                --count;
            DWORD written = 0;
            if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.data() + done),
                               static_cast<DWORD>(count), &written, nullptr) ||
                written == 0)
                return;
            done += written;
        }
        return;
    }
    const std::string bytes = hikyaku::Utf8Bytes(text);
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                       &written, nullptr) ||
            written == 0)
            return;  // a reader that has gone: the rest is let go
        done += written;
    }
}

std::optional<std::u16string> TakeEnvironmentText(const char* name) {
    const std::wstring wideName(name, name + std::strlen(name));
    wchar_t* value = ::_wgetenv(wideName.c_str());
    if (!value) return std::nullopt;
    std::u16string text(value, value + std::wcslen(value));
    // Gone from the runtime's copy of the environment and from the process's own.
    SecureZeroMemory(value, std::wcslen(value) * sizeof(wchar_t));
    ::_wputenv_s(wideName.c_str(), L"");
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return text;
}

}  // namespace tansaku
