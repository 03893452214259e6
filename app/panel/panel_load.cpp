#include "app/panel/panel_load.h"

#include <cstdint>
#include <optional>

#include "app/panel/panel_format.h"
#include "probes/probe_text.h"

namespace tansaku::panel {
namespace {

// Runs one step; a step that throws is skipped (nothing leaves the load as an error).
template <typename Step>
void step(Step&& run) {
    try {
        run();
    } catch (...) {
    }
}

std::u16string availableOfTotal(std::uint64_t available, std::uint64_t total) {
    return KbFigure(available) + u"KB(利用可能)/" + KbFigure(total) + u"KB(全体)";
}

}  // namespace

void LoadPanel(probes::clsSystem& system, const FillLabel& fill) {
    using probes::decimal;
    auto put = [&fill](Label label, const std::u16string& text) {
        fill(label, probes::trimNull(text));
    };

    // What the probes hand back; texts start empty and numbers at 0, and a probe that
    // stops half way leaves whatever it had written.
    std::uint8_t btePercentUsed = 0;
    std::uint64_t lngTotalPhys = 0, lngAvailPhys = 0, lngTotalPageFile = 0, lngAvailPageFile = 0,
                  lngTotalVirtual = 0, lngAvailVirtual = 0;
    std::u16string strProcessorType, strProcessorLevel, strProcessorRevision, strProcessorSpeed;
    std::int32_t lngNumOfProcessors = 0, lngActiveProcessor = 0;
    std::int16_t intMajor = 0, intMinor = 0;
    std::u16string strPlatform, strBuild, strResolution, strNetworkType, strNetworkName;
    std::u16string NetworkAdapter, NetworkMACAddress, NetworkIPAddress, NetworkSubNetMasks,
        NetworkDefaultGatewayAddress, NetworkDNSAddress, NetworkHostName, NetworkDomainName,
        NetworkDHCPAddress, NetworkPrimaryWINSAddress, NetworkSecondaryWINSAddress, NetworkGetLease,
        NetworkExpireLease;

    step([&] {
        system.MemoryInfo(btePercentUsed, lngTotalPhys, lngAvailPhys, lngTotalPageFile,
                          lngAvailPageFile, lngTotalVirtual, lngAvailVirtual);
    });
    step([&] {
        system.SystemInfo(strProcessorType, strProcessorLevel, strProcessorRevision,
                          strProcessorSpeed, lngNumOfProcessors, lngActiveProcessor);
    });
    step([&] { system.WinVer(intMajor, intMinor, strPlatform, strBuild); });
    step([&] { system.ScreenInfo(strResolution); });
    step([&] { system.MicrosoftNetworkInfo(strNetworkType, strNetworkName); });
    step([&] {
        system.NetworkInfo(NetworkAdapter, NetworkMACAddress, NetworkIPAddress, NetworkSubNetMasks,
                           NetworkDefaultGatewayAddress, NetworkDNSAddress, NetworkHostName,
                           NetworkDomainName, NetworkDHCPAddress, NetworkPrimaryWINSAddress,
                           NetworkSecondaryWINSAddress, NetworkGetLease, NetworkExpireLease);
    });

    step([&] { put(Label::OperatingSystem, strPlatform); });
    step([&] {
        // The build text may carry the service-pack field padded with NULs: the label ends
        // at the first one, so neither the window nor the mail ever holds a NUL.
        put(Label::WindowsVersion, decimal(intMajor) + u"." + decimal(intMinor) + u" " + strBuild);
    });
    step([&] { put(Label::UserName, system.UserName()); });
    step([&] { put(Label::WindowsDirectory, system.WinDir()); });
    step([&] { put(Label::SystemDirectory, system.SystemDir()); });
    step([&] { put(Label::TemporaryDirectory, system.TempDir()); });
    step([&] { put(Label::Keyboard, system.KeyboardType()); });
    step([&] {
        if (const std::optional<std::uint8_t> keys = system.FunctionKeys())
            put(Label::FunctionKeys, decimal(*keys));
    });
    step([&] { put(Label::ComputerName, system.ComputerName()); });
    step([&] { put(Label::Processors, decimal(lngNumOfProcessors)); });
    step([&] { put(Label::ProcessorType, strProcessorType); });
    step([&] { put(Label::ProcessorLevel, strProcessorLevel + u" (" + strProcessorSpeed + u")"); });
    step([&] { put(Label::ProcessorRevision, strProcessorRevision); });
    step([&] { put(Label::TotalPhys, KbFigure(lngTotalPhys) + u"KB"); });
    step([&] { put(Label::AvailPhys, availableOfTotal(lngAvailPhys, lngTotalPhys)); });
    step([&] { put(Label::AvailPageFile, availableOfTotal(lngAvailPageFile, lngTotalPageFile)); });
    step([&] { put(Label::AvailVirtual, availableOfTotal(lngAvailVirtual, lngTotalVirtual)); });
    step([&] { put(Label::MemoryLoad, decimal(btePercentUsed) + u" %"); });
    step([&] { put(Label::TickCount, UptimeText(system.TickCount())); });
    step([&] {
        const probes::DefaultPrinterResult printer = system.DefaultPrinter();
        if (printer.name) put(Label::DefaultPrinter, *printer.name);
    });
    step([&] { put(Label::MicrosoftNetwork, strNetworkName + u"(" + strNetworkType + u")"); });
    step([&] { put(Label::ScreenResolution, strResolution); });
    step([&] { put(Label::NetworkAdapter, NetworkAdapter); });
    step([&] { put(Label::NetworkMACAddress, NetworkMACAddress); });
    step([&] { put(Label::NetworkIPAddress, NetworkIPAddress); });
    step([&] { put(Label::NetworkSubNetMasks, NetworkSubNetMasks); });
    step([&] { put(Label::NetworkDefaultGatewayAddress, NetworkDefaultGatewayAddress); });
    step([&] { put(Label::NetworkDNSAddress, NetworkDNSAddress); });
    step([&] { put(Label::NetworkHostName, NetworkHostName); });
    step([&] { put(Label::NetworkDomainName, NetworkDomainName); });
    step([&] { put(Label::NetworkDHCPAddress, NetworkDHCPAddress); });
    step([&] { put(Label::NetworkPrimaryWINSAddress, NetworkPrimaryWINSAddress); });
    step([&] { put(Label::NetworkSecondaryWINSAddress, NetworkSecondaryWINSAddress); });
    step([&] { put(Label::NetworkGetLease, NetworkGetLease); });
    step([&] { put(Label::NetworkExpireLease, NetworkExpireLease); });
}

PanelTexts LoadPanelTexts(probes::clsSystem& system) {
    PanelTexts texts;
    LoadPanel(system,
              [&texts](Label label, std::u16string text) { texts[label] = std::move(text); });
    return texts;
}

}  // namespace tansaku::panel
