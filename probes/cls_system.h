// SPDX-License-Identifier: MIT
#pragma once
// clsSystem: the system information probes. Each operation asks the platform once and
// hands back display text (or numbers) through its result or its out arguments; no probe
// shows a message, and a failed platform call gives the documented fallback text
// ("不明", "0000-0000", "NoName", an empty text or a failure sentence).
//
//   clsSystem system;                         // reads this machine (Linux sources)
//   clsSystem system(std::move(platform));    // reads another SystemPlatform (tests)
//
// Memory sizes and the uptime are unsigned 64-bit counts, so large memories and long
// uptimes come through without wrapping. What each probe means on Linux is described in
// probes/README.md.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probes/system_platform.h"
#include "probes/win_records.h"

namespace tansaku::probes {

// The default printer, or the platform's reason for having none (for example when no
// printer is installed or the print service does not answer).
struct DefaultPrinterResult {
    std::optional<std::u16string> name;
    std::u16string error;
};

// The platform of this build: Linux sources reading the real machine.
std::unique_ptr<SystemPlatform> makeDefaultPlatform();

class clsSystem {
  public:
    clsSystem();
    explicit clsSystem(std::unique_ptr<SystemPlatform> platform);
    ~clsSystem();
    clsSystem(const clsSystem&) = delete;
    clsSystem& operator=(const clsSystem&) = delete;
    clsSystem(clsSystem&&) noexcept;
    clsSystem& operator=(clsSystem&&) noexcept;

    // Adapter description, MAC, IP, mask, gateway, DNS servers, host and domain name,
    // DHCP and WINS servers, lease times of the last adapter not named "PPP...".
    void NetworkInfo(std::u16string& NetworkAdapter, std::u16string& NetworkMACAddress,
                     std::u16string& NetworkIPAddress, std::u16string& NetworkSubNetMasks,
                     std::u16string& NetworkDefaultGatewayAddress,
                     std::u16string& NetworkDNSAddress, std::u16string& NetworkHostName,
                     std::u16string& NetworkDomainName, std::u16string& NetworkDHCPAddress,
                     std::u16string& NetworkPrimaryWINSAddress,
                     std::u16string& NetworkSecondaryWINSAddress, std::u16string& NetworkGetLease,
                     std::u16string& NetworkExpireLease);
    // "ワークグループ", "ドメイン" or "不明", and the workgroup or domain name.
    void MicrosoftNetworkInfo(std::u16string& strNetworkType, std::u16string& strNetworkName);
    // Milliseconds since the system started.
    std::uint64_t TickCount();
    // "<width>*<height>".
    void ScreenInfo(std::u16string& strResolution);
    void MemoryInfo(std::uint8_t& btePercentUsed, std::uint64_t& ullTotalPhys,
                    std::uint64_t& ullAvailPhys, std::uint64_t& ullTotalPageFile,
                    std::uint64_t& ullAvailPageFile, std::uint64_t& ullTotalVirtual,
                    std::uint64_t& ullAvailVirtual);
    DefaultPrinterResult DefaultPrinter();
    // Number of function keys; nullopt when the platform's count does not fit in a byte.
    std::optional<std::uint8_t> FunctionKeys();
    std::u16string KeyboardType();
    void SystemInfo(std::u16string& strProcessorType, std::u16string& strProcessorLevel,
                    std::u16string& strProcessorRevision, std::u16string& strProcessorSpeed,
                    std::int32_t& lngNumOfProcessors, std::int32_t& lngActiveProcessor);
    static std::uint8_t HiByte(std::int16_t wParam);
    static std::uint8_t LoByte(std::int16_t wParam);
    // Directories end in the platform's separator; empty when the platform cannot say.
    std::u16string TempDir();
    std::u16string SystemDir();
    std::u16string ComputerName();
    std::u16string UserName();
    // For the volume mounted at strRoot: "XXXX-XXXX" or "0000-0000"; the label, "NoName"
    // or empty.
    std::u16string SerialNumber(std::u16string_view strRoot);
    std::u16string VolumeLabel(std::u16string_view strRoot);
    std::u16string WinDir();
    void WinVer_Original(std::int16_t& intMajor, std::int16_t& intMinor,
                         std::u16string& strPlatform, std::u16string& strBuild);
    // The version label reads intMajor "." intMinor " " strBuild.
    void WinVer(std::int16_t& intMajor, std::int16_t& intMinor, std::u16string& strPlatform,
                std::u16string& strBuild);
    bool IsWin95();
    bool IsWin98();
    bool IsWinME();
    bool IsWinNT4();
    bool IsWin2000();

  private:
    std::int32_t ProcessorMHz();
    static std::u16string TrimNull(std::u16string_view text);

    int queryVersion(win::OSVERSIONINFOA& record);

    std::unique_ptr<SystemPlatform> platform_;
    std::vector<win::IP_ADAPTER_INFO> adapterList_;  // copied chain of the last NetworkInfo
};

}  // namespace tansaku::probes
