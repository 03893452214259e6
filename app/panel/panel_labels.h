// SPDX-License-Identifier: MIT
#pragma once
// The 35 value labels of the main window's information panel, in the order the load
// fills them (which is the JSON form's order too), and the texts they hold. Everything
// else about a label is its row in panel_items.h.
//
//   Label        one value label (lblOperatingSystem ... lblNetworkExpireLease)
//   LabelName    its control name, "lblComputerName"
//   PanelTexts   one text per label

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tansaku::panel {

enum class Label : int {
    OperatingSystem,
    WindowsVersion,
    UserName,
    WindowsDirectory,
    SystemDirectory,
    TemporaryDirectory,
    Keyboard,
    FunctionKeys,
    ComputerName,
    Processors,
    ProcessorType,
    ProcessorLevel,
    ProcessorRevision,
    TotalPhys,
    AvailPhys,
    AvailPageFile,
    AvailVirtual,
    MemoryLoad,
    TickCount,
    DefaultPrinter,
    MicrosoftNetwork,
    ScreenResolution,
    NetworkAdapter,
    NetworkMACAddress,
    NetworkIPAddress,
    NetworkSubNetMasks,
    NetworkDefaultGatewayAddress,
    NetworkDNSAddress,
    NetworkHostName,
    NetworkDomainName,
    NetworkDHCPAddress,
    NetworkPrimaryWINSAddress,
    NetworkSecondaryWINSAddress,
    NetworkGetLease,
    NetworkExpireLease,
};

inline constexpr std::size_t LabelCount = 35;

// "lblComputerName"; without the "lbl" prefix it is the label's key in the JSON form.
std::u16string_view LabelName(Label label);

class PanelTexts {
  public:
    std::u16string& operator[](Label label) { return texts_[static_cast<std::size_t>(label)]; }
    const std::u16string& operator[](Label label) const {
        return texts_[static_cast<std::size_t>(label)];
    }

  private:
    std::array<std::u16string, LabelCount> texts_;
};

}  // namespace tansaku::panel
