// SPDX-License-Identifier: MIT
#pragma once
// The platform records the probes read, shaped like the Win32 ones so that a Linux source
// today and a Win32 source later fill the same plain structs. Fixed text fields hold ANSI
// (code page 932) bytes, NUL-terminated inside the field, as the platform leaves them.
//
// Where the Win32 record is narrower than today's machines, the field is wider here:
// memory sizes and lease times are 64-bit so that large memories and dates after 2038
// come through unchanged (a Win32 source fills them from the Ex/time_t forms).

#include <array>
#include <cstdint>

namespace tansaku::win {

// GetVersionExA. The Win32 record ends with szCSDVersion; szPlatformName is this build's
// own addition for systems that are no Windows (a Win32 source leaves it empty).
struct OSVERSIONINFOA {
    std::uint32_t dwOSVersionInfoSize = 148;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;  // 0 Win32s, 1 Windows 95 family, 2 NT family
    std::array<char, 128> szCSDVersion{};
    std::array<char, 65> szPlatformName{};  // the kernel's own name ("Linux"), ANSI
};

// The platform identifier of a Linux kernel: no Windows ever uses it. Its platform name
// is the record's szPlatformName, and its build text is the full service-pack field, as
// on the NT family.
inline constexpr std::uint32_t VER_PLATFORM_LINUX = 0x4C4E5800;  // "LNX"

// GetSystemInfo: only the fields the probes use.
struct SYSTEM_INFO {
    std::uint32_t dwActiveProcessorMask = 0;
    std::uint32_t dwNumberOfProcessors = 0;
    std::uint32_t dwProcessorType = 0;  // 386, 486, 586, 4000, 21064, 8664 (x86-64), ...
    std::uint16_t wProcessorLevel = 0;
    std::uint16_t wProcessorRevision = 0;  // model in the high byte, stepping in the low
};

// GlobalMemoryStatus(Ex): byte counts, unsigned 64-bit.
struct MEMORYSTATUS {
    std::uint32_t dwLength = 32;
    std::uint32_t dwMemoryLoad = 0;  // percent of physical memory in use
    std::uint64_t ullTotalPhys = 0;
    std::uint64_t ullAvailPhys = 0;
    std::uint64_t ullTotalPageFile = 0;
    std::uint64_t ullAvailPageFile = 0;
    std::uint64_t ullTotalVirtual = 0;
    std::uint64_t ullAvailVirtual = 0;
};

// GetAdaptersInfo / GetNetworkParams
struct IP_ADDR_STRING {
    const IP_ADDR_STRING* Next = nullptr;
    std::array<char, 16> IpAddress{};  // dotted address, NUL-terminated
    std::array<char, 16> IpMask{};
    std::uint32_t Context = 0;
};

struct IP_ADAPTER_INFO {
    const IP_ADAPTER_INFO* Next = nullptr;
    std::array<char, 132> Description{};
    std::uint32_t AddressLength = 0;
    std::array<std::uint8_t, 8> Address{};
    std::uint32_t DhcpEnabled = 0;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    std::int64_t LeaseObtained = 0;  // seconds since 1970-01-01 00:00:00
    std::int64_t LeaseExpires = 0;
};

struct FIXED_INFO {
    std::array<char, 132> HostName{};
    std::array<char, 132> DomainName{};
    IP_ADDR_STRING DnsServerList;  // first DNS server, the rest chained through Next
};

// Result codes of the two iphlpapi calls (ERROR_SUCCESS, ERROR_NOT_SUPPORTED,
// ERROR_INVALID_PARAMETER, ERROR_BUFFER_OVERFLOW, ERROR_NO_DATA). Named apart from
// winerror.h's, which are macros and would rewrite any name spelled like them.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBufferOverflow = 111;
inline constexpr std::uint32_t kErrorNoData = 232;

// LSA primary-domain information
struct LSA_UNICODE_STRING {
    std::uint16_t Length = 0;  // in bytes, without terminator
    std::uint16_t MaximumLength = 0;
    const char16_t* Buffer = nullptr;
};

struct POLICY_PRIMARY_DOMAIN_INFO {
    LSA_UNICODE_STRING Name;
    const void* Sid = nullptr;  // null for a workgroup
};

}  // namespace tansaku::win
