// SPDX-License-Identifier: MIT
#pragma once
// The probes' platform on Windows: each SystemPlatform call asks Windows through
// Win32Calls and hands the answer on in the records of probes/win_records.h, text in
// code page 932. What each item is on Windows is listed in probes/README.md.
//
//   Win32Platform platform;                                  // the real calls
//   Win32Platform platform(std::make_shared<MyCalls>());     // some answers scripted

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "probes/system_platform.h"

namespace tansaku::probes::win32 {

class Win32Calls;

class Win32Platform : public SystemPlatform {
  public:
    Win32Platform();
    explicit Win32Platform(std::shared_ptr<Win32Calls> calls);
    ~Win32Platform() override;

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
    int GetComputerNameA(char* buffer, std::uint32_t* size) override;
    int GetUserNameA(char* buffer, std::uint32_t* size) override;
    PrinterAnswer DefaultPrinter() override;
    int GetVolumeInformationA(const std::string& root, std::uint32_t* serial) override;
    std::optional<std::string> VolumeLabelEntry(const std::string& root) override;
    AdaptersAnswer GetAdaptersInfo() override;
    NetworkParamsAnswer GetNetworkParams() override;
    PrimaryDomainAnswer QueryPrimaryDomain() override;

  private:
    std::shared_ptr<Win32Calls> calls_;
    // Storage the answers point into, kept until the next call of the same operation.
    std::vector<win::IP_ADAPTER_INFO> adapters_;
    std::deque<win::IP_ADDR_STRING> dnsServers_;
    std::u16string domainName_;
    unsigned char domainSid_ = 0;  // what a domain's answer points at: it has a SID
};

}  // namespace tansaku::probes::win32
