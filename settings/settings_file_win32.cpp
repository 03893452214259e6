// SPDX-License-Identifier: MIT
// The settings file on Windows: reading and safely replacing it through the wide calls
// (a folder of any name, a Japanese user name among them), and where it lives:
// %APPDATA%\Tansaku\Tansaku.ini unless a copy stands beside the program.

// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <system_error>

#include "settings/settings_file.h"
#include "settings/settings_file_io.h"

namespace tansaku {

namespace settings_io {

namespace {

namespace fs = std::filesystem;

bool missingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool close() {
        if (!valid()) return true;
        const bool closed = ::CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

// A folder, a device (CON, NUL, COM1) or a pipe is no settings file: only a file on a
// disk is read. Opening never waits: a pipe without a free instance fails at once.
ReadResult readBytes(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ReadResult::NotRegular;
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return missingError(::GetLastError()) ? ReadResult::Missing : ReadResult::Unreadable;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return ReadResult::NotRegular;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (bytes.size() > largestSettingsFile) {
            bytes.clear();
            return ReadResult::TooLarge;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return ReadResult::Read;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(file, bytes.data(), piece, &n, nullptr) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

bool rewriteInPlace(const std::wstring& path, std::string_view bytes) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    const bool written = writeAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    return file.close() && written;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    return path.substr(0, slash);
}

bool makeFolders(const std::wstring& folder) {
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    return fs::is_directory(fs::path(folder), ec);
}

}  // namespace

bool rewriteFile(const std::filesystem::path& namedPath,
                 const std::function<std::string(const std::string& before)>& change) {
    const std::wstring& path = namedPath.native();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    std::string before;
    if (exists) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
        // A read-only file is write-protected for every user, as Explorer shows it.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
        if (readBytes(path, before) != ReadResult::Read) return false;
    } else if (!missingError(::GetLastError()) || !makeFolders(folderOf(path))) {
        return false;
    }
    const std::string after = change(before);

    static std::atomic<unsigned> serial{0};
    const std::wstring temporary = folderOf(path) + L"\\.Tansaku.ini." +
                                   std::to_wstring(::GetCurrentProcessId()) + L"." +
                                   std::to_wstring(serial++) + L".tmp";
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // A writable file in a folder this user may not add files to (a copy beside an
        // installed program, set up by an administrator) can only be rewritten where it is.
        return exists && ::GetLastError() == ERROR_ACCESS_DENIED && rewriteInPlace(path, after);
    }
    bool written = writeAll(file.get(), after) && ::FlushFileBuffers(file.get());
    written = file.close() && written;
    // The old file's attributes (hidden, archive) go to the new one.
    if (written && exists) {
        ::SetFileAttributesW(temporary.c_str(), attributes & ~FILE_ATTRIBUTE_NORMAL);
    }
    bool held = false;
    if (written) {
        // A file another program holds open cannot be renamed over (a virus scanner's
        // glance lets go in a moment; an editor that keeps it open does not).
        for (int tries = 0; tries < 4; ++tries) {
            if (::MoveFileExW(temporary.c_str(), path.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            const DWORD error = ::GetLastError();
            held = exists && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED);
            if (!held) break;
            ::Sleep(50);
        }
    }
    ::DeleteFileW(temporary.c_str());
    // Held open by a reader that lets others write: rewritten where it is.
    return held && rewriteInPlace(path, after);
}

namespace {

std::wstring withoutTrailingSeparators(std::wstring folder) {
    // "C:\" stays whole: without its backslash it would name the drive's current folder.
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
           !(folder.size() == 3 && folder[1] == L':'))
        folder.pop_back();
    return folder;
}

std::wstring joined(const std::wstring& folder, const wchar_t* name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L"\\" + name;
}

// "X:\..." or "\\server\share\...": a folder that does not hang on the current one.
bool isAbsolute(const std::wstring& folder) {
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        return true;
    return folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\';
}

std::wstring environmentValue(const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (length == 0) return {};
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.assign(length, L'\0');
    }
    return {};
}

// The user's roaming application-data folder: %APPDATA% as the user's session names it,
// else the folder the shell knows by that role.
std::wstring roamingAppData() {
    const std::wstring variable = withoutTrailingSeparators(environmentValue(L"APPDATA"));
    if (isAbsolute(variable)) return variable;
    wchar_t* known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) &&
        known != nullptr)
        folder = withoutTrailingSeparators(known);
    ::CoTaskMemFree(known);
    return isAbsolute(folder) ? folder : std::wstring();
}

std::wstring currentFolder() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return L".";
    std::wstring folder(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
    if (length == 0 || length >= needed) return L".";
    folder.resize(length);
    return folder;
}

}  // namespace

ReadResult readWholeFile(const std::filesystem::path& path, std::string& bytes) {
    return readBytes(path.native(), bytes);
}

std::u16string pathText(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    return std::u16string(reinterpret_cast<const char16_t*>(native.data()), native.size());
}

}  // namespace settings_io

std::filesystem::path SettingsFileLocation(const std::filesystem::path& programFolder) {
    using namespace settings_io;
    std::wstring folder = programFolder.native();
    if (folder.empty()) folder = currentFolder();
    const std::wstring beside = joined(withoutTrailingSeparators(folder), L"Tansaku.ini");
    if (::GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    // Never a new file beside the program: under Program Files an ordinary user may not
    // write, and a system that let the write through would hide it in the user's
    // VirtualStore.
    const std::wstring roaming = roamingAppData();
    if (roaming.empty()) return {};
    return joined(joined(roaming, L"Tansaku"), L"Tansaku.ini");
}

}  // namespace tansaku
