// SPDX-License-Identifier: MIT
#pragma once
// A machine for the information panel's tests: every platform answer is a field the test
// sets, and any call can be made to fail by throwing, as a probe that breaks would.

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "probes/cls_system.h"
#include "probes/system_platform.h"

namespace testapp {

namespace win = tansaku::win;
using tansaku::probes::AdaptersAnswer;
using tansaku::probes::NetworkParamsAnswer;
using tansaku::probes::PrimaryDomainAnswer;
using tansaku::probes::PrinterAnswer;

// Answers the SystemPlatform calls from memory, so a clsSystem can run without asking the real
// machine. The constructor fills in a complete default machine; a test then changes fields or adds
// call names to failing, and passes the object to systemOf. That function gives the clsSystem a
// copy of its own, so later changes to the original do not reach it. Calls that can be made to
// fail go through check before they answer, and text answers are copied out by fill.
class FixtureMachine final : public tansaku::probes::SystemPlatform {
  public:
    FixtureMachine() {
        version.dwMajorVersion = 6;
        version.dwMinorVersion = 1;
        version.dwBuildNumber = 7601;
        version.dwPlatformId = 2;
        std::strcpy(version.szCSDVersion.data(), "Service Pack 1");  // NUL-padded field
        system = {0x0F, 4, 586, 6, 0x0801};
        memory.dwMemoryLoad = 42;
        // The byte counts sit on and around KiB steps: 536,330,240 is exactly 523,760 KiB, 1,536
        // is one and a half, 512 is exactly half and 511 just under half.
        memory.ullTotalPhys = 536'330'240;
        memory.ullAvailPhys = 1'536;
        memory.ullTotalPageFile = 5'000'000'000ULL;  // over 2^32: shown whole
        memory.ullAvailPageFile = 512;
        memory.ullTotalVirtual = 140'737'488'355'328ULL;  // 128 TiB
        memory.ullAvailVirtual = 511;
        std::strcpy(adapter.Description.data(), "Intel(R) PRO/1000 MT");
        adapter.AddressLength = 6;
        adapter.Address = {0x00, 0x0c, 0x29, 0xab, 0xcd, 0xef};
        std::strcpy(adapter.IpAddressList.IpAddress.data(), "192.168.1.10");
        std::strcpy(adapter.IpAddressList.IpMask.data(), "255.255.255.0");
        std::strcpy(adapter.GatewayList.IpAddress.data(), "192.168.1.1");
        // The size query reports a buffer overflow, as the Win32 call does when asked how much
        // room it needs; the fill that follows succeeds.
        adapters.sizeResult = win::kErrorBufferOverflow;
        adapters.fillResult = win::kErrorSuccess;
        // Points into this same object, so a plain copy of the machine would still refer to the
        // original's adapter; systemOf sets it again.
        adapters.first = &adapter;
        params.sizeResult = win::kErrorBufferOverflow;
        std::strcpy(params.info.HostName.data(), "pc01");
        std::strcpy(params.info.DomainName.data(), "example.jp");
        std::strcpy(params.info.DnsServerList.IpAddress.data(), "192.168.1.53");
        printer.name = "Office Printer";
    }

    // Calls named here throw instead of answering.
    std::set<std::string> failing;

    win::OSVERSIONINFOA version;
    win::SYSTEM_INFO system;
    win::MEMORYSTATUS memory;
    // Milliseconds: 93,784 seconds, which is 1 day, 2 hours, 3 minutes and 4 seconds.
    std::uint64_t ticks = 93'784'000;
    int width = 1920, height = 1080;
    int keyboardType = 7, functionKeys = 12;
    std::optional<std::uint32_t> mhz = 2400;
    std::string tempPath = "/tmp/", systemPath = "/usr/lib", windowsPath = "/usr";
    std::string computer = "pc01", user = "taro";
    PrinterAnswer printer;
    win::IP_ADAPTER_INFO adapter;
    AdaptersAnswer adapters;
    NetworkParamsAnswer params;
    PrimaryDomainAnswer domain;

    int GetVersionExA(win::OSVERSIONINFOA& record) override {
        check("GetVersionExA");
        record = version;
        return 1;
    }
    void GetSystemInfo(win::SYSTEM_INFO& record) override {
        check("GetSystemInfo");
        record = system;
    }
    void GlobalMemoryStatus(win::MEMORYSTATUS& record) override {
        check("GlobalMemoryStatus");
        record = memory;
    }
    std::uint64_t GetTickCount64() override {
        check("GetTickCount64");
        return ticks;
    }
    int GetSystemMetrics(int index) override {
        check("GetSystemMetrics");
        // Index 0 is the width; any other index gets the height.
        return index == 0 ? width : height;
    }
    int GetKeyboardType(int flag) override {
        check("GetKeyboardType");
        return flag == 0 ? keyboardType : functionKeys;
    }
    std::optional<std::uint32_t> ProcessorMHz() override {
        check("ProcessorMHz");
        return mhz;
    }
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override {
        check("GetTempPathA");
        return fill(tempPath, buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        check("GetSystemDirectoryA");
        return fill(systemPath, buffer, size);
    }
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
        check("GetWindowsDirectoryA");
        return fill(windowsPath, buffer, size);
    }
    char16_t PathSeparator() const override { return u'/'; }
    int GetComputerNameA(char* buffer, std::uint32_t* size) override {
        check("GetComputerNameA");
        // A result of 0 (empty name) or one not below the size (name did not fit) counts as
        // failure. "pc01" in 5 bytes gives 4 and succeeds; in 4 bytes it gives 5 and fails.
        const auto n = fill(computer, buffer, *size);
        return n > 0 && n < *size ? 1 : 0;
    }
    int GetUserNameA(char* buffer, std::uint32_t* size) override {
        check("GetUserNameA");
        const auto n = fill(user, buffer, *size);
        return n > 0 && n < *size ? 1 : 0;
    }
    PrinterAnswer DefaultPrinter() override {
        check("DefaultPrinter");
        return printer;
    }
    // The two volume queries have fixed answers, failure and no label; naming them in failing
    // changes nothing.
    int GetVolumeInformationA(const std::string&, std::uint32_t*) override { return 0; }
    std::optional<std::string> VolumeLabelEntry(const std::string&) override { return {}; }
    AdaptersAnswer GetAdaptersInfo() override {
        check("GetAdaptersInfo");
        // The answer is a copy, but its pointer still leads to this machine's adapter, so it must
        // not outlive the machine.
        return adapters;
    }
    NetworkParamsAnswer GetNetworkParams() override {
        check("GetNetworkParams");
        return params;
    }
    PrimaryDomainAnswer QueryPrimaryDomain() override {
        check("QueryPrimaryDomain");
        return domain;
    }

  private:
    // Names are compared exactly, so an entry in failing has to be spelled like the string its
    // method passes here; a misspelled one is ignored.
    void check(const char* call) const {
        if (failing.count(call)) throw std::runtime_error(std::string(call) + " failed");
    }
    // Follows the Win32 convention: on success the length without the closing NUL, otherwise the
    // size needed with it, leaving the buffer untouched. "/usr" returns 4 when it fits and 5 when
    // it does not.
    static std::uint32_t fill(const std::string& text, char* buffer, std::uint32_t size) {
        if (text.size() + 1 > size) return static_cast<std::uint32_t>(text.size() + 1);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<std::uint32_t>(text.size());
    }
};

// A clsSystem over a copy of `machine`.
inline std::unique_ptr<tansaku::probes::clsSystem> systemOf(const FixtureMachine& machine) {
    auto copy = std::make_unique<FixtureMachine>(machine);
    // Must come before the move into clsSystem. The copied pointer still names the caller's
    // adapter, which may be changed or gone by the time it is read. The object stays at its heap
    // address when the unique_ptr moves, so the new pointer remains valid.
    copy->adapters.first = &copy->adapter;
    return std::make_unique<tansaku::probes::clsSystem>(std::move(copy));
}

}  // namespace testapp
