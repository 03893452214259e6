// SPDX-License-Identifier: MIT
#include "probes/win32/win32_calls.h"

#include <lmcons.h>
#include <winspool.h>

namespace tansaku::probes::win32 {

namespace {
// Hands the probes' questions to the Windows functions of the same names, as virtual methods so
// that a derived class can replace single answers. Two methods do more than forward: RtlGetVersion
// finds its function at run time, and ProcessorMHzValue opens, reads and closes a registry key.
// Results and error codes go back as Windows gave them, and the caller releases what it obtained,
// such as an LSA buffer or policy handle. QuietDriveErrors stands apart from the class and changes
// the error mode of one thread for as long as it lives.
constexpr LONG kProcedureNotFound = static_cast<LONG>(0xC000007Au);

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// The first processor's key, for reading only: an ordinary user may read it.
LSTATUS openProcessorKey(HKEY& key) {
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                           L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                           KEY_QUERY_VALUE, &key);
}
}  // namespace

LONG Win32Calls::RtlGetVersion(OSVERSIONINFOEXW& info) {
    // Looked up rather than linked: ntdll's import library is no part of the SDK's set.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // GetModuleHandleW takes no reference on the module, so there is nothing to free afterwards.
    if (ntdll == nullptr) return kProcedureNotFound;
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    const auto call = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    if (call == nullptr) return kProcedureNotFound;
    // The extended record begins with the fields of the plain one, and its dwOSVersionInfoSize
    // tells the function which of the two it got. The caller must set that size before the call.
    return call(reinterpret_cast<OSVERSIONINFOW*>(&info));
}

void Win32Calls::GetSystemInfo(SYSTEM_INFO& info) { ::GetSystemInfo(&info); }

BOOL Win32Calls::GlobalMemoryStatusEx(MEMORYSTATUSEX& status) {
    return ::GlobalMemoryStatusEx(&status);
}

// The leading :: matters in these forwarders: here the bare name would find this method again and
// call itself without end.
ULONGLONG Win32Calls::GetTickCount64() { return ::GetTickCount64(); }

int Win32Calls::GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

int Win32Calls::GetKeyboardType(int typeFlag) { return ::GetKeyboardType(typeFlag); }

LSTATUS Win32Calls::ProcessorMHzValue(DWORD& mhz) {
    HKEY key = nullptr;
    LSTATUS status = openProcessorKey(key);
    if (status != ERROR_SUCCESS) return status;
    DWORD value = 0;
    DWORD size = sizeof(value);
    status =
        ::RegQueryValueExW(key, L"~MHz", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return status;
    if (size != sizeof(value)) return ERROR_INVALID_DATA;
    mhz = value;
    return ERROR_SUCCESS;
}

LSTATUS Win32Calls::ProcessorTextValue(const wchar_t* name, std::wstring& text) {
    HKEY key = nullptr;
    LSTATUS status = openProcessorKey(key);
    if (status != ERROR_SUCCESS) return status;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring buffer;
    // The size asked first, then again while the value grows between the two calls.
    for (int tries = 0; tries < 4; ++tries) {
        status = ::RegQueryValueExW(key, name, nullptr, &type,
                                    buffer.empty() ? nullptr : reinterpret_cast<BYTE*>(buffer.data()),
                                    &size);
        if (status == ERROR_SUCCESS && !buffer.empty()) break;
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = ERROR_MORE_DATA;
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // A value stored without its NUL is whole; one stored with it ends there.
    buffer.resize(size / sizeof(wchar_t));
    text.assign(buffer.c_str());
    return ERROR_SUCCESS;
}

DWORD Win32Calls::GetTempPathW(DWORD size, wchar_t* buffer) { return ::GetTempPathW(size, buffer); }

UINT Win32Calls::GetSystemDirectoryW(wchar_t* buffer, UINT size) {
    return ::GetSystemDirectoryW(buffer, size);
}

UINT Win32Calls::GetWindowsDirectoryW(wchar_t* buffer, UINT size) {
    return ::GetWindowsDirectoryW(buffer, size);
}

BOOL Win32Calls::GetComputerNameW(wchar_t* buffer, DWORD* size) {
    return ::GetComputerNameW(buffer, size);
}

BOOL Win32Calls::GetUserNameW(wchar_t* buffer, DWORD* size) { return ::GetUserNameW(buffer, size); }

BOOL Win32Calls::GetDefaultPrinterW(wchar_t* buffer, DWORD* size) {
    return ::GetDefaultPrinterW(buffer, size);
}

BOOL Win32Calls::GetVolumeInformationW(const wchar_t* root, wchar_t* nameBuffer, DWORD nameSize,
                                       DWORD* serial, DWORD* maxComponentLength,
                                       DWORD* fileSystemFlags, wchar_t* fileSystemBuffer,
                                       DWORD fileSystemSize) {
    return ::GetVolumeInformationW(root, nameBuffer, nameSize, serial, maxComponentLength,
                                   fileSystemFlags, fileSystemBuffer, fileSystemSize);
}

DWORD Win32Calls::GetLogicalDriveStringsA(DWORD length, char* buffer) {
    return ::GetLogicalDriveStringsA(length, buffer);
}

UINT Win32Calls::GetDriveTypeW(const wchar_t* root) { return ::GetDriveTypeW(root); }

BOOL Win32Calls::GetDiskFreeSpaceExW(const wchar_t* root, ULARGE_INTEGER* freeToCaller,
                                     ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
    return ::GetDiskFreeSpaceExW(root, freeToCaller, total, totalFree);
}

// A null buffer with a size of 0 asks for the size needed, which comes back in *size with
// ERROR_BUFFER_OVERFLOW.
ULONG Win32Calls::GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) {
    return ::GetAdaptersInfo(buffer, size);
}

DWORD Win32Calls::GetNetworkParams(FIXED_INFO* buffer, ULONG* size) {
    return ::GetNetworkParams(buffer, size);
}

NTSTATUS Win32Calls::LsaOpenPolicy(LSA_UNICODE_STRING* systemName,
                                   LSA_OBJECT_ATTRIBUTES* attributes, ACCESS_MASK access,
                                   LSA_HANDLE* policy) {
    return ::LsaOpenPolicy(systemName, attributes, access, policy);
}

// On success *buffer is memory of the LSA, to be given back through LsaFreeMemory.
NTSTATUS Win32Calls::LsaQueryInformationPolicy(LSA_HANDLE policy,
                                               POLICY_INFORMATION_CLASS informationClass,
                                               void** buffer) {
    return ::LsaQueryInformationPolicy(policy, informationClass, buffer);
}

NTSTATUS Win32Calls::LsaFreeMemory(void* buffer) { return ::LsaFreeMemory(buffer); }

NTSTATUS Win32Calls::LsaClose(LSA_HANDLE policy) { return ::LsaClose(policy); }

QuietDriveErrors::QuietDriveErrors() {
    // The two flags replace the thread's mode rather than add to it; the old mode is kept in
    // previous_ for the destructor.
    set_ = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_) != 0;
}

QuietDriveErrors::~QuietDriveErrors() {
    // Restores the mode only if the change succeeded; otherwise previous_ may not hold the
    // thread's real mode. The object must end on the thread that created it, because the mode
    // belongs to the thread.
    if (set_) ::SetThreadErrorMode(previous_, nullptr);
}

}  // namespace tansaku::probes::win32
