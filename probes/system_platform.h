// SPDX-License-Identifier: MIT
#pragma once
// What clsSystem asks of the platform: one call per probe, shaped like the Win32 call it
// stands for. The Linux implementation is probes/linux/linux_platform.h; tests supply
// their own. Text arrives as ANSI bytes (code page 932) in fixed buffers or record
// fields; clsSystem turns it into display text.
//
// Pointers inside the answers (the adapter chain, the DNS list, the domain name) point
// into storage owned by the platform object and stay valid until the next call of the
// same operation.

#include <cstdint>
#include <optional>
#include <string>

#include "probes/win_records.h"

namespace tansaku::probes {

// GetAdaptersInfo as two calls: the size query and, when it answered
// kErrorBufferOverflow, the fill call.
struct AdaptersAnswer {
    std::uint32_t sizeResult = win::kErrorNoData;
    std::uint32_t fillResult = win::kErrorNoData;
    const win::IP_ADAPTER_INFO* first = nullptr;  // head of the chain when fillResult is 0
};

// GetNetworkParams: the size query and the record the fill call left.
struct NetworkParamsAnswer {
    std::uint32_t sizeResult = win::kErrorNotSupported;
    win::FIXED_INFO info;
};

// LsaOpenPolicy and LsaQueryInformationPolicy(PolicyPrimaryDomainInformation).
struct PrimaryDomainAnswer {
    std::int32_t openStatus = 0;   // non-zero: the policy could not be opened
    std::int32_t queryStatus = 0;  // non-zero: the query was refused
    win::POLICY_PRIMARY_DOMAIN_INFO info;
};

// The processor as its maker names it, for processors later than the type table: its own
// name ("AMD Ryzen 7 3700X 8-Core Processor") and the maker ("AMD", "Intel", "ARM"), whose
// family number is the record's wProcessorLevel. ANSI bytes; empty when the platform has
// none. A Win32 source reads ProcessorNameString and VendorIdentifier from the registry.
struct ProcessorIdentity {
    std::string name;
    std::string vendor;
};

// The default printer's name, or the platform's reason for having none.
struct PrinterAnswer {
    std::optional<std::string> name;  // ANSI bytes
    std::string error;                // ANSI bytes, when name is empty
};

class SystemPlatform {
  public:
    virtual ~SystemPlatform() = default;

    // 0 means the call failed, as on Win32.
    virtual int GetVersionExA(win::OSVERSIONINFOA& record) = 0;
    virtual void GetSystemInfo(win::SYSTEM_INFO& record) = 0;
    virtual void GlobalMemoryStatus(win::MEMORYSTATUS& record) = 0;
    virtual std::uint64_t GetTickCount64() = 0;               // milliseconds since start
    virtual int GetSystemMetrics(int index) = 0;              // 0 screen width, 1 screen height
    virtual int GetKeyboardType(int typeFlag) = 0;            // 0 type, 2 number of function keys
    virtual std::optional<std::uint32_t> ProcessorMHz() = 0;  // the "~MHz" value
    virtual ProcessorIdentity ProcessorNames() { return {}; }

    // Buffer calls: write the NUL-terminated answer into buffer when it fits in size bytes
    // and return its length; when it does not fit, return the size needed (with the NUL)
    // and leave the buffer alone; return 0 on failure.
    virtual std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) = 0;
    virtual std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) = 0;
    virtual std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) = 0;
    // The character a directory text ends in: a backslash on Win32, "/" on Linux.
    virtual char16_t PathSeparator() const { return u'\\'; }
    // Return non-zero on success; a name that does not fit fails.
    virtual int GetComputerNameA(char* buffer, std::uint32_t* size) = 0;
    virtual int GetUserNameA(char* buffer, std::uint32_t* size) = 0;

    virtual PrinterAnswer DefaultPrinter() = 0;

    // Volume of the root path (ANSI): non-zero with the serial on success.
    virtual int GetVolumeInformationA(const std::string& root, std::uint32_t* serial) = 0;
    // The volume-label entry of the root path: empty text for none, nullopt when the
    // volume cannot be read (not ready, no such volume).
    virtual std::optional<std::string> VolumeLabelEntry(const std::string& root) = 0;

    virtual AdaptersAnswer GetAdaptersInfo() = 0;
    virtual NetworkParamsAnswer GetNetworkParams() = 0;
    virtual PrimaryDomainAnswer QueryPrimaryDomain() = 0;
};

}  // namespace tansaku::probes
