// SPDX-License-Identifier: MIT
#pragma once
// The network adapter and IP parameter texts of NetworkInfo, from the records of the
// adapter chain and of the network parameters. Pure: the records come from the platform.
//
//   AnsiBytesToText   a fixed ANSI field as text, cut at its NUL
//   FormatMacAddress  hardware address bytes as 00-0C-29-0A-1B-FF
//   leaseDateText     seconds since 1970 as "yyyy/mm/dd hh:nn:ss" (no time-zone shift)
//   applyAdapters     the adapter walk: "PPP" adapters skipped, the last other one wins
//   applyNetworkParams host and domain name, DNS servers joined by "/"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "probes/system_platform.h"
#include "probes/win_records.h"

namespace tansaku::probes {

std::u16string AnsiBytesToText(const char* field, std::size_t size);
template <std::size_t N>
std::u16string AnsiBytesToText(const std::array<char, N>& field) {
    return AnsiBytesToText(field.data(), N);
}

// At most the 8 bytes of the field are written, whatever length says.
std::u16string FormatMacAddress(const std::array<std::uint8_t, 8>& bytes, std::uint32_t length);

std::u16string leaseDateText(std::int64_t secondsSince1970);

// The thirteen outputs of NetworkInfo, in argument order.
struct NetworkTexts {
    std::u16string NetworkAdapter;
    std::u16string NetworkMACAddress;
    std::u16string NetworkIPAddress;
    std::u16string NetworkSubNetMasks;
    std::u16string NetworkDefaultGatewayAddress;
    std::u16string NetworkDNSAddress;
    std::u16string NetworkHostName;
    std::u16string NetworkDomainName;
    std::u16string NetworkDHCPAddress;
    std::u16string NetworkPrimaryWINSAddress;
    std::u16string NetworkSecondaryWINSAddress;
    std::u16string NetworkGetLease;
    std::u16string NetworkExpireLease;
};

// The adapter part. `list` is the copy of the chain that clsSystem keeps; it starts again
// from one blank record. Outputs a path does not write keep their value.
void applyAdapters(const AdaptersAnswer& answer, std::vector<win::IP_ADAPTER_INFO>& list,
                   NetworkTexts& texts);

// The parameter part; it runs whatever the adapter part found.
void applyNetworkParams(const NetworkParamsAnswer& answer, NetworkTexts& texts);

}  // namespace tansaku::probes
