// SPDX-License-Identifier: MIT
#pragma once
// Network adapters on Linux: every interface of <sys>/class/net but loopback; first the
// virtual ones (no <sys>/class/net/<name>/device: bridges, veth, docker0, virbr*, tun/tap,
// WireGuard, sit), then the network cards, each group in index order; with
//   description  the device's model from the udev database (<run>/udev/data/n<index>),
//                else a readable text with the interface name ("PPP adapter ppp0",
//                "Ethernet adapter eth0 (virtio_net)", ...)
//   MAC          <sys>/class/net/<name>/address
//   IPv4         the interface's first IPv4 address and mask (getifaddrs); an address
//                with a label ("eth0:1") belongs to its interface, after the unlabelled one
//   gateway      its default route in <proc>/net/route (the lowest metric)
//   DHCP         the lease NetworkManager holds for it over D-Bus
//                (network_manager_source.h), else the lease a DHCP client left in a file
//                (lease_files.h); either only when it is for the interface's present
//                address; none: DHCP is off

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probes/linux/lease_files.h"
#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

// One IPv4 address of an interface, as getifaddrs reports it.
struct InterfaceAddress {
    std::string interfaceName;
    std::string address;
    std::string mask;
};

// The IPv4 addresses of this machine's interfaces, in the kernel's order.
std::vector<InterfaceAddress> liveIpv4Addresses();

struct AdapterFacts {
    int index = 0;
    std::string name;
    bool physical = false;    // a device (network card) behind the interface
    std::string description;  // UTF-8
    std::vector<std::uint8_t> mac;
    std::string address = "0.0.0.0";
    std::string mask = "0.0.0.0";
    std::string gateway;
    std::optional<LeaseFacts> lease;
};

// nullopt when <sys>/class/net cannot be read.
std::optional<std::vector<AdapterFacts>> readAdapters(
    const LinuxRoots& roots, const std::vector<InterfaceAddress>& addresses);

}  // namespace tansaku::probes::linuxfs
