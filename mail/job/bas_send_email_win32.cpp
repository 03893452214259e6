// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "base/text/cp932.h"
#include "mail/job/bas_send_email.h"

namespace hikyaku {

namespace {

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The full path of the DLL (or program) this code is in, as the loader knows it.
std::u16string componentFile() {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&componentFile), &module))
        return {};
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(path.data()),
                                             static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::u16string componentFolder() {
    const std::u16string file = componentFile();
    const std::size_t slash = file.find_last_of(u"\\/");
    if (slash == std::u16string::npos) return {};
    // "C:\x.dll" keeps its root: "C:\".
    return file.substr(0, slash == 2 && file[1] == u':' ? 3 : slash);
}

// The system's text of an error code, in the language of the system.
std::u16string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text;
    if (n > 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
    if (text.empty()) text = u"エラー " + cp932::decode(std::to_string(code));
    return text;
}

}  // namespace

std::u16string EnterComponentFolder() {
    const std::u16string folder = componentFolder();
    if (folder.empty()) return u"コンポーネントのフォルダが分かりません。";
    // The current directory of a drive-letter path also makes that drive the current one.
    if (!::SetCurrentDirectoryW(wide(folder))) return folder + u": " + systemText(::GetLastError());
    return {};
}

std::u16string LocalComputerName() {
    // The NetBIOS name fits in 16 characters. The wide call gives the name as it is,
    // whatever the system's code page.
    wchar_t name[16] = {};
    DWORD size = 16;
    if (!::GetComputerNameW(name, &size)) return {};
    std::u16string text(reinterpret_cast<const char16_t*>(name), size);
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos) text.resize(nul);
    if (text.find_first_of(u"\r\n") != std::u16string::npos) return {};
    return text;
}

}  // namespace hikyaku
