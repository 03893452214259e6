// SPDX-License-Identifier: MIT
// StartSysInfo on Windows: the tool the registry names, started through the shell.

#include "settings/sys_info_launcher_win32.h"

// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstring>
#include <cwchar>
#include <vector>


namespace tansaku {

namespace {

std::wstring wide(const std::u16string& text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::u16string textOf(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

char16_t hexDigit(unsigned value) {
    return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

// "1F", "0": upper case, no leading zeros.
std::u16string hexOf(unsigned char byte) {
    std::u16string text;
    if (byte >= 16) text += hexDigit(byte >> 4);
    text += hexDigit(byte & 15u);
    return text;
}

// The value's type and bytes, read whole however long it is.
LSTATUS queryValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& bytes) {
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    for (int tries = 0; tries < 4 && status == ERROR_SUCCESS; ++tries) {
        bytes.assign(size + sizeof(wchar_t), 0);
        DWORD read = static_cast<DWORD>(bytes.size());
        status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &read);
        if (status == ERROR_SUCCESS) {
            bytes.resize(read);
            return status;
        }
        // The value grew between the two calls: ask again with its new size.
        if (status == ERROR_MORE_DATA) {
            size = read;
            status = ERROR_SUCCESS;
        }
    }
    return status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
}

std::u16string textUpToNul(const std::vector<BYTE>& bytes) {
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text.substr(0, text.find(u'\0'));
}

std::u16string expanded(const std::u16string& text) {
    const std::wstring source = wide(text);
    const DWORD needed = ::ExpandEnvironmentStringsW(source.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::wstring result(needed, L'\0');
    const DWORD length = ::ExpandEnvironmentStringsW(source.c_str(), result.data(), needed);
    if (length == 0 || length > needed) return text;
    return textOf(result.c_str(), std::wcslen(result.c_str()));
}

bool isFile(const std::u16string& file) {
    const DWORD attributes = ::GetFileAttributesW(wide(file).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool GetKeyValue(HKEY KeyRoot, const std::u16string& KeyName, const std::u16string& SubKeyRef,
                 std::u16string& KeyVal) {
    HKEY key = nullptr;
    // Reading rights only: these keys are the administrator's, and an ordinary user may
    // not write them.
    if (::RegOpenKeyExW(KeyRoot, wide(KeyName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    const LSTATUS status = queryValue(key, wide(SubKeyRef), type, bytes);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }
    switch (type) {
        case REG_SZ:
            KeyVal = textUpToNul(bytes);
            break;
        case REG_EXPAND_SZ:
            KeyVal = expanded(textUpToNul(bytes));
            break;
        case REG_DWORD: {
            if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
            std::u16string text = u"&h" + KeyVal;
            for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) text += hexOf(*byte);
            KeyVal = std::move(text);
            break;
        }
        default:
            break;
    }
    return true;
}

std::optional<std::u16string> FindMsInfoTool(const MsInfoSources& sources) {
    if (!sources.getKeyValue) return std::nullopt;
    std::u16string path;
    if (sources.getKeyValue(sources.root, MsInfoKey, u"PATH", path) && !path.empty()) return path;
    std::u16string folder;
    if (sources.getKeyValue(sources.root, MsInfoLocationKey, u"MSINFO", folder) &&
        !folder.empty()) {
        if (folder.back() == u'\\' || folder.back() == u'/') folder.pop_back();
        const std::u16string file = folder + u"\\MSINFO32.EXE";
        if (sources.fileExists && sources.fileExists(file)) return file;
    }
    return std::nullopt;
}

void StartSysInfo(const MsInfoSources& sources, const ProgramStarter& start) {
    const std::optional<std::u16string> tool = FindMsInfoTool(sources);
    if (tool && start && start(*tool)) return;
    ShowSysInfoUnavailable();
}

MsInfoSources MachineMsInfoSources() {
    MsInfoSources sources;
    sources.fileExists = isFile;
    return sources;
}

bool StartDetached(const std::u16string& program) {
    // The program alone, no arguments, in a normal focused window; the shell shows no
    // box of its own when it cannot (the caller shows one).
    const std::wstring file = wide(program);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

void StartSysInfo() { StartSysInfo(MachineMsInfoSources(), StartDetached); }

}  // namespace tansaku
