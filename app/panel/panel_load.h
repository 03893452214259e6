// SPDX-License-Identifier: MIT
#pragma once
// The information panel's load: the six probe calls in their order, then every value
// label's text, each step on its own. A step that fails (a probe that throws, a default
// printer the platform cannot name, a function-key count it cannot give) is skipped
// without a message and the next step runs; a label whose step failed is not filled.
//
//   LoadPanel(system, [&](Label label, std::u16string text) { ... });

#include <cstdint>
#include <functional>
#include <string>

#include "app/panel/panel_labels.h"
#include "probes/cls_system.h"

namespace tansaku::panel {

// What the six probe calls hand back, and the probes for the items that ask on their own
// (each item's text is made from these by its row in panel_items.cpp). Texts start empty
// and numbers at 0; a probe that stops half way leaves whatever it had written.
struct ProbeAnswers {
    explicit ProbeAnswers(probes::clsSystem& probes) : system(probes) {}

    probes::clsSystem& system;

    std::uint8_t btePercentUsed = 0;
    std::uint64_t ullTotalPhys = 0, ullAvailPhys = 0, ullTotalPageFile = 0, ullAvailPageFile = 0,
                  ullTotalVirtual = 0, ullAvailVirtual = 0;
    std::u16string strProcessorType, strProcessorLevel, strProcessorRevision, strProcessorSpeed;
    std::int32_t lngNumOfProcessors = 0, lngActiveProcessor = 0;
    std::int16_t intMajor = 0, intMinor = 0;
    std::u16string strPlatform, strBuild, strResolution, strNetworkType, strNetworkName;
    std::u16string NetworkAdapter, NetworkMACAddress, NetworkIPAddress, NetworkSubNetMasks,
        NetworkDefaultGatewayAddress, NetworkDNSAddress, NetworkHostName, NetworkDomainName,
        NetworkDHCPAddress, NetworkPrimaryWINSAddress, NetworkSecondaryWINSAddress, NetworkGetLease,
        NetworkExpireLease;
};

using FillLabel = std::function<void(Label, std::u16string)>;

// Texts handed to `fill` never hold a NUL: a platform text padded with NULs (the build
// text's service-pack field) ends at its first one.
void LoadPanel(probes::clsSystem& system, const FillLabel& fill);

// The same into a PanelTexts (labels whose step failed stay empty).
PanelTexts LoadPanelTexts(probes::clsSystem& system);

}  // namespace tansaku::panel
