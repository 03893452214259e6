// SPDX-License-Identifier: MIT
#include "app/panel/panel_load.h"

#include <cstdint>
#include <optional>

#include "app/panel/panel_items.h"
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

}  // namespace

void LoadPanel(probes::clsSystem& system, const FillLabel& fill) {
    ProbeAnswers a{system};
    step([&] {
        system.MemoryInfo(a.btePercentUsed, a.ullTotalPhys, a.ullAvailPhys, a.ullTotalPageFile,
                          a.ullAvailPageFile, a.ullTotalVirtual, a.ullAvailVirtual);
    });
    step([&] {
        system.SystemInfo(a.strProcessorType, a.strProcessorLevel, a.strProcessorRevision,
                          a.strProcessorSpeed, a.lngNumOfProcessors, a.lngActiveProcessor);
    });
    step([&] { system.WinVer(a.intMajor, a.intMinor, a.strPlatform, a.strBuild); });
    step([&] { system.ScreenInfo(a.strResolution); });
    step([&] { system.MicrosoftNetworkInfo(a.strNetworkType, a.strNetworkName); });
    step([&] {
        system.NetworkInfo(a.NetworkAdapter, a.NetworkMACAddress, a.NetworkIPAddress,
                           a.NetworkSubNetMasks, a.NetworkDefaultGatewayAddress,
                           a.NetworkDNSAddress, a.NetworkHostName, a.NetworkDomainName,
                           a.NetworkDHCPAddress, a.NetworkPrimaryWINSAddress,
                           a.NetworkSecondaryWINSAddress, a.NetworkGetLease, a.NetworkExpireLease);
    });

    // Then every label in the order of Label, each on its own. A platform text padded with
    // NULs (the build text's service-pack field) ends at its first one, so neither the
    // window nor the mail ever holds a NUL.
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const PanelItem& item = ItemOf(static_cast<Label>(i));
        step([&] {
            if (std::optional<std::u16string> text = item.text(a))
                fill(item.label, probes::trimNull(*text));
        });
    }
}

PanelTexts LoadPanelTexts(probes::clsSystem& system) {
    PanelTexts texts;
    LoadPanel(system,
              [&texts](Label label, std::u16string text) { texts[label] = std::move(text); });
    return texts;
}

}  // namespace tansaku::panel
