// SPDX-License-Identifier: MIT
#pragma once
// The probes' platform on Linux: each call reads the machine through the sources of this
// folder, below the given roots, and answers in the Win32 shapes clsSystem expects.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "probes/linux/adapter_source.h"
#include "probes/linux/linux_roots.h"
#include "probes/linux/volume_source.h"
#include "probes/system_platform.h"

namespace tansaku::probes::linuxfs {

class LinuxPlatform : public SystemPlatform {
  public:
    explicit LinuxPlatform(LinuxRoots roots = {});

    // The IPv4 addresses to report instead of the kernel's (tests that use fixture trees).
    void useAddresses(std::vector<InterfaceAddress> addresses);

    int GetVersionExA(win::OSVERSIONINFOA& record) override;
    void GetSystemInfo(win::SYSTEM_INFO& record) override;
    void GlobalMemoryStatus(win::MEMORYSTATUS& record) override;
    std::uint64_t GetTickCount64() override;
    int GetSystemMetrics(int index) override;
    int GetKeyboardType(int typeFlag) override;
    std::optional<std::uint32_t> ProcessorMHz() override;
    ProcessorIdentity ProcessorNames() override;
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override;
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override;
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override;
    char16_t PathSeparator() const override { return u'/'; }
    int GetComputerNameA(char* buffer, std::uint32_t* size) override;
    int GetUserNameA(char* buffer, std::uint32_t* size) override;
    PrinterAnswer DefaultPrinter() override;
    int GetVolumeInformationA(const std::string& root, std::uint32_t* serial) override;
    std::optional<std::string> VolumeLabelEntry(const std::string& root) override;
    AdaptersAnswer GetAdaptersInfo() override;
    NetworkParamsAnswer GetNetworkParams() override;
    PrimaryDomainAnswer QueryPrimaryDomain() override;

  private:
    // The volume mounted at the root (mount is empty when nothing is mounted there).
    std::optional<VolumeFacts> volumeAt(const std::string& ansiRoot,
                                        std::optional<MountFacts>& mount);

    LinuxRoots roots_;
    std::optional<std::vector<InterfaceAddress>> addresses_;
    // Storage the answers point into, kept until the next call of the same operation.
    std::vector<win::IP_ADAPTER_INFO> adapters_;
    std::deque<win::IP_ADDR_STRING> dnsServers_;
    std::u16string domainName_;
    unsigned char domainSid_[16] = {};
};

}  // namespace tansaku::probes::linuxfs
