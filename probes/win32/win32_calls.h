// SPDX-License-Identifier: MIT
#pragma once
// The Windows calls behind the probes, one virtual function each with the platform's own
// signature and records. The base class makes the real calls; a test derives from it and
// answers the few calls whose answers Wine cannot show (a Japanese keyboard, a printer,
// DHCP leases, a domain), so that the code that reads the records runs on those answers
// too.
//
// The text calls are the wide ones: their answers reach the probes in code page 932
// through the project's own conversion, whatever the system's ANSI code page is.

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <ntsecapi.h>
// clang-format on

#include <string>

namespace tansaku::probes::win32 {

class Win32Calls {
  public:
    virtual ~Win32Calls() = default;

    // RtlGetVersion: the true version, whatever the program's manifest declares.
    // STATUS_SUCCESS (0) or the failure; STATUS_PROCEDURE_NOT_FOUND without the call.
    virtual LONG RtlGetVersion(OSVERSIONINFOEXW& info);
    virtual void GetSystemInfo(SYSTEM_INFO& info);
    virtual BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX& status);
    virtual ULONGLONG GetTickCount64();
    virtual int GetSystemMetrics(int index);
    virtual int GetKeyboardType(int typeFlag);
    // The "~MHz" value of HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0, opened
    // for reading only: ERROR_SUCCESS with the value read into 4 bytes, else the error.
    virtual LSTATUS ProcessorMHzValue(DWORD& mhz);
    // A text value of the same key (ProcessorNameString, VendorIdentifier, Identifier),
    // read whole: ERROR_SUCCESS with the text, else the error (ERROR_INVALID_DATA for a
    // value that is no text).
    virtual LSTATUS ProcessorTextValue(const wchar_t* name, std::wstring& text);

    virtual DWORD GetTempPathW(DWORD size, wchar_t* buffer);
    virtual UINT GetSystemDirectoryW(wchar_t* buffer, UINT size);
    virtual UINT GetWindowsDirectoryW(wchar_t* buffer, UINT size);
    virtual BOOL GetComputerNameW(wchar_t* buffer, DWORD* size);
    virtual BOOL GetUserNameW(wchar_t* buffer, DWORD* size);
    virtual BOOL GetDefaultPrinterW(wchar_t* buffer, DWORD* size);
    virtual BOOL GetVolumeInformationW(const wchar_t* root, wchar_t* nameBuffer, DWORD nameSize,
                                       DWORD* serial, DWORD* maxComponentLength,
                                       DWORD* fileSystemFlags, wchar_t* fileSystemBuffer,
                                       DWORD fileSystemSize);

    // The drive list's calls. GetLogicalDriveStringsA's roots are drive letters, ASCII.
    virtual DWORD GetLogicalDriveStringsA(DWORD length, char* buffer);
    virtual UINT GetDriveTypeW(const wchar_t* root);
    virtual BOOL GetDiskFreeSpaceExW(const wchar_t* root, ULARGE_INTEGER* freeToCaller,
                                     ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree);

    virtual ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size);
    virtual DWORD GetNetworkParams(FIXED_INFO* buffer, ULONG* size);

    virtual NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* systemName,
                                   LSA_OBJECT_ATTRIBUTES* attributes, ACCESS_MASK access,
                                   LSA_HANDLE* policy);
    virtual NTSTATUS LsaQueryInformationPolicy(LSA_HANDLE policy,
                                               POLICY_INFORMATION_CLASS informationClass,
                                               void** buffer);
    virtual NTSTATUS LsaFreeMemory(void* buffer);
    virtual NTSTATUS LsaClose(LSA_HANDLE policy);
};

// While it lives, this thread's file-system calls show no "insert a disk" box for an
// empty card reader or CD drive: the call fails instead. Other threads keep their mode.
class QuietDriveErrors {
  public:
    QuietDriveErrors();
    ~QuietDriveErrors();
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

  private:
    DWORD previous_ = 0;
    bool set_ = false;
};

}  // namespace tansaku::probes::win32
