#include "app/panel/panel_labels.h"

namespace tansaku::panel {

std::u16string_view LabelName(Label label) {
    static constexpr std::u16string_view names[LabelCount] = {
        u"lblOperatingSystem",
        u"lblWindowsVersion",
        u"lblUserName",
        u"lblWindowsDirectory",
        u"lblSystemDirectory",
        u"lblTemporaryDirectory",
        u"lblKeyboard",
        u"lblFunctionKeys",
        u"lblComputerName",
        u"lblProcessors",
        u"lblProcessorType",
        u"lblProcessorLevel",
        u"lblProcessorRevision",
        u"lblTotalPhys",
        u"lblAvailPhys",
        u"lblAvailPageFile",
        u"lblAvailVirtual",
        u"lblMemoryLoad",
        u"lblTickCount",
        u"lblDefaultPrinter",
        u"lblMicrosoftNetwork",
        u"lblScreenResolution",
        u"lblNetworkAdapter",
        u"lblNetworkMACAddress",
        u"lblNetworkIPAddress",
        u"lblNetworkSubNetMasks",
        u"lblNetworkDefaultGatewayAddress",
        u"lblNetworkDNSAddress",
        u"lblNetworkHostName",
        u"lblNetworkDomainName",
        u"lblNetworkDHCPAddress",
        u"lblNetworkPrimaryWINSAddress",
        u"lblNetworkSecondaryWINSAddress",
        u"lblNetworkGetLease",
        u"lblNetworkExpireLease",
    };
    const auto index = static_cast<std::size_t>(label);
    return index < LabelCount ? names[index] : std::u16string_view();
}

}  // namespace tansaku::panel
