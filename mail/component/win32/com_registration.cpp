// SPDX-License-Identifier: MIT
// DllRegisterServer / DllUnregisterServer. The keys go where the registering process
// may write: per user (HKCU\Software\Classes) when it is not elevated, for the whole
// machine (HKLM\Software\Classes) when it is. Both views meet in HKEY_CLASSES_ROOT,
// where clients look. Keys, under that root:
//   CLSID\{8104580D-1FB8-456D-82B8-97655D34297F}        "clsSendEmail"
//     InprocServer32    the DLL's full path; ThreadingModel "Apartment"
//     ProgID            "Hikyaku.clsSendEmail"
//     TypeLib           "{43548688-0584-4B3E-8A36-9B7A9392D2C4}"
//     Version           "10.0"
//   Hikyaku.clsSendEmail                                 "Hikyaku.clsSendEmail"
//     CLSID             "{8104580D-1FB8-456D-82B8-97655D34297F}"
// plus the type library's own keys (TypeLib\{...}, Interface\{...}), written by
// RegisterTypeLib[ForUser].

// windows.h first: the OLE headers build on its types.
// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
// clang-format on

#include <string>

#include "hikyaku_h.h"
#include "mail/component/win32/com_object.h"

// In oleaut32 since Windows Vista, but not declared by this mingw-w64's oleauto.h.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* fullPath, OLECHAR* helpDir);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale,
                                        SYSKIND system);
}

namespace {

constexpr wchar_t ClassName[] = L"clsSendEmail";
constexpr wchar_t ProgId[] = L"Hikyaku.clsSendEmail";
constexpr wchar_t LibraryVersion[] = L"10.0";
constexpr WORD LibraryMajor = 10;
constexpr WORD LibraryMinor = 0;

bool processIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool ok =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

struct Hive {
    HKEY root;
    bool perUser;
};

Hive hive() {
    return processIsElevated() ? Hive{HKEY_LOCAL_MACHINE, false} : Hive{HKEY_CURRENT_USER, true};
}

std::wstring guidText(REFGUID guid) {
    wchar_t text[40] = {};
    const int length = StringFromGUID2(guid, text, 40);
    return length > 0 ? std::wstring(text, length - 1) : std::wstring();
}

std::wstring classesKey(const std::wstring& below) { return L"Software\\Classes\\" + below; }

// Writes the key `path` under `root` with the string `value` (named `name`, or the
// default value when name is null).
LSTATUS writeValue(HKEY root, const std::wstring& path, const wchar_t* name,
                   const std::wstring& value) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

HRESULT registerTypeLibrary(const std::wstring& path, bool perUser) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    std::wstring fullPath = path;
    std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    OLECHAR* helpDir = folder.empty() ? nullptr : folder.data();
    hr = perUser ? RegisterTypeLibForUser(library, fullPath.data(), helpDir)
                 : RegisterTypeLib(library, fullPath.data(), helpDir);
    library->Release();
    return hr;
}

// The platform of this DLL, under which its type library names it.
constexpr SYSKIND OwnPlatform = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
// The registry view of the DLL of the other width (a 64-bit and a 32-bit Hikyaku.dll may
// be registered side by side, each in its own view).
constexpr REGSAM OtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

bool classInOtherView(const Hive& where) {
    HKEY key = nullptr;
    const std::wstring path = classesKey(L"CLSID\\" + guidText(CLSID_clsSendEmail));
    if (RegOpenKeyExW(where.root, path.c_str(), 0, KEY_READ | OtherView, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void removeKeys(const Hive& where) {
    RegDeleteTreeW(where.root, classesKey(L"CLSID\\" + guidText(CLSID_clsSendEmail)).c_str());
    // The program identifier is one key for both views: it stays while the DLL of the
    // other width is still registered.
    if (!classInOtherView(where)) RegDeleteTreeW(where.root, classesKey(ProgId).c_str());
    if (where.perUser)
        UnRegisterTypeLibForUser(LIBID_Hikyaku, LibraryMajor, LibraryMinor, LOCALE_NEUTRAL,
                                 OwnPlatform);
    else
        UnRegisterTypeLib(LIBID_Hikyaku, LibraryMajor, LibraryMinor, LOCALE_NEUTRAL, OwnPlatform);
}

}  // namespace

STDAPI DllRegisterServer() {
    const std::wstring path = hikyaku::com::modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    const Hive where = hive();
    const std::wstring clsid = guidText(CLSID_clsSendEmail);
    const std::wstring classKey = classesKey(L"CLSID\\" + clsid);
    const std::wstring progIdKey = classesKey(ProgId);
    const struct {
        std::wstring key;
        const wchar_t* name;
        std::wstring value;
    } entries[] = {
        {classKey, nullptr, ClassName},
        {classKey + L"\\InprocServer32", nullptr, path},
        {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {classKey + L"\\ProgID", nullptr, ProgId},
        {classKey + L"\\TypeLib", nullptr, guidText(LIBID_Hikyaku)},
        {classKey + L"\\Version", nullptr, LibraryVersion},
        {progIdKey, nullptr, ProgId},
        {progIdKey + L"\\CLSID", nullptr, clsid},
    };
    for (const auto& entry : entries) {
        const LSTATUS status = writeValue(where.root, entry.key, entry.name, entry.value);
        if (status != ERROR_SUCCESS) {
            removeKeys(where);
            return SELFREG_E_CLASS;
        }
    }
    const HRESULT hr = registerTypeLibrary(path, where.perUser);
    if (FAILED(hr)) {
        removeKeys(where);
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    removeKeys(hive());
    return S_OK;
}
