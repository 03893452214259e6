// SPDX-License-Identifier: MIT
// The option reader on Windows: file names are UTF-16 and go to the wide calls as they
// are; only a file on disk is read (GetFileType), so that a device such as NUL or CON, or
// a pipe, is refused as on Linux.

#include <windows.h>
// after windows.h
#include <aclapi.h>

#include <exception>

#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/hikyaku_options.h"
#include "tools/hikyaku/options_platform.h"

namespace hikyaku::cli {
namespace {

std::u16string systemError(DWORD number) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, number, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string why;
    if (length > 0 && text) why = fromWide(std::wstring_view(text, length));
    if (text) LocalFree(text);
    while (!why.empty() &&
           (why.back() == u'\r' || why.back() == u'\n' || why.back() == u' ' || why.back() == u'.'))
        why.pop_back();
    if (why.empty()) why = u"エラー " + fromUtf8(std::to_string(number));
    return why;
}

// An open file on disk, closed when it goes.
struct DiskFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DiskFile() = default;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    ~DiskFile() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Empty when `file` is open on a file (not a folder) on disk, else why not. A folder is
// opened too (backup semantics), so that it is refused as no file rather than with the
// system's "access denied".
std::u16string openDiskFile(const std::u16string& path, DiskFile& file) {
    file.handle = CreateFileW(
        toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE) return systemError(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return u"通常のファイルではありません";
    return {};
}

// Reads to the end, at most `limit` bytes when it is not zero. False on a read error,
// with the error in `why`.
bool readAll(HANDLE handle, std::string& bytes, std::size_t limit, std::u16string& why) {
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &n, nullptr)) {
            why = systemError(GetLastError());
            SecureZeroMemory(chunk, sizeof chunk);
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, n);
        if (limit != 0 && bytes.size() > limit) break;
    }
    SecureZeroMemory(chunk, sizeof chunk);
    return true;
}

bool sameSid(PSID a, PSID b) { return a && b && IsValidSid(a) && IsValidSid(b) && EqualSid(a, b); }

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsValidSid(sid) && IsWellKnownSid(sid, type);
}

// Whether anyone but the file's owner (or this user, the system and the administrators,
// who can read every file anyway) may read or write the open file, by its access list. A
// file without an access list is open to everyone.
bool othersMayUse(HANDLE handle) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return true;
    std::string userBuffer;
    PSID user = nullptr;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        userBuffer.resize(size);
        if (size > 0 && GetTokenInformation(token, TokenUser, userBuffer.data(), size, &size))
            user = reinterpret_cast<TOKEN_USER*>(userBuffer.data())->User.Sid;
        CloseHandle(token);
    }
    constexpr ACCESS_MASK useRights = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                      GENERIC_READ | GENERIC_WRITE | GENERIC_ALL;
    bool open = dacl == nullptr;
    for (DWORD i = 0; !open && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
        // An entry that only passes on to files made inside does not apply here.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if ((entry->Mask & useRights) == 0) continue;
        PSID sid = const_cast<DWORD*>(&entry->SidStart);
        if (sameSid(sid, owner) || sameSid(sid, user) || isWellKnown(sid, WinLocalSystemSid) ||
            isWellKnown(sid, WinBuiltinAdministratorsSid))
            continue;
        open = true;
    }
    LocalFree(descriptor);
    return open;
}

}  // namespace

std::filesystem::path pathOf(std::u16string_view text) {
    return std::filesystem::path(toWide(text));
}

std::u16string textOf(const std::filesystem::path& path) { return fromWide(path.native()); }

std::u16string_view argumentsHelp() { return u"\n"; }

std::u16string_view windowHelp() {
    return u"  --gui               送信ウィンドウを表示する\n"
           u"  --no-gui            Windows では受け付けるだけです: 状態はいつも送信ウィンドウに\n"
           u"                      出ます (どちらもなければウィンドウ)\n";
}

std::u16string_view passwordHelp() {
    return u"  --password-file FILE  パスワードをファイルの 1 行目から読む (アクセス権で\n"
           u"                      持ち主以外も読み書きできるファイルは使いません)。なければ\n"
           u"                      環境変数 HIKYAKU_PASSWORD、それもなければコンソールで\n"
           u"                      尋ねます (表示なし)。パスワードをコマンドラインで渡す方法は\n"
           u"                      ありません\n";
}

std::u16string_view registrationHelp() {
    return u"  --register          Windows ではコンポーネントを regsvr32 Hikyaku.dll "
           u"で登録します。\n"
           u"                      このオプションはそう伝えて終わります (ステータス 64)\n"
           u"  --unregister        同じく登録を消すのは regsvr32 /u Hikyaku.dll です (64)\n";
}

std::optional<std::u16string> readBodyFile(const std::u16string& path, std::u16string* error) {
    auto fail = [&](const std::u16string& why) -> std::optional<std::u16string> {
        if (error) *error = u"本文のファイルを読めません: " + path + u" (" + why + u")";
        return std::nullopt;
    };
    DiskFile file;
    if (const std::u16string why = openDiskFile(path, file); !why.empty()) return fail(why);
    try {
        std::string bytes;
        std::u16string why;
        if (!readAll(file.handle, bytes, 0, why)) return fail(why);
        return bodyFileText(std::move(bytes));
    } catch (const std::exception&) {
        // Too large to hold: refused, not half read.
        return fail(u"大きすぎて読み込めません");
    }
}

std::optional<std::u16string> readPasswordFile(const std::u16string& path, std::u16string* error) {
    auto fail = [&](const std::u16string& why) -> std::optional<std::u16string> {
        if (error) *error = u"パスワードのファイルを使えません: " + path + u" (" + why + u")";
        return std::nullopt;
    };
    DiskFile file;
    if (const std::u16string why = openDiskFile(path, file); !why.empty()) return fail(why);
    if (othersMayUse(file.handle))
        return fail(u"持ち主以外も読み書きできます。アクセス権を持ち主だけにしてください");
    std::string bytes;
    std::u16string why;
    const bool read = readAll(file.handle, bytes, 64 * 1024, why);  // one short line
    if (!read) {
        SecureZeroMemory(bytes.data(), bytes.size());
        return fail(why);
    }
    const std::size_t end = bytes.find_first_of("\r\n");
    std::u16string password =
        fromUtf8(std::string_view(bytes).substr(0, end == std::string::npos ? bytes.size() : end));
    SecureZeroMemory(bytes.data(), bytes.size());
    return password;
}

}  // namespace hikyaku::cli
