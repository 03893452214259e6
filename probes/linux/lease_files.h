// SPDX-License-Identifier: MIT
#pragma once
// DHCP leases on Linux, from the files the DHCP clients leave behind:
//   systemd-networkd  <run>/systemd/netif/leases/<ifindex>       (key=value)
//   NetworkManager    <varLib>/NetworkManager/*-<iface>.lease     (dhclient form, or the
//                     internal client's file, which records the address only)
//   dhclient          <varLib>/dhcp/dhclient*.leases              (lease { ... } blocks): the
//                     files named for the interface first, then the others
//   dhcpcd            <varLib>/dhcpcd/<iface>.lease, or <iface>-<ssid>.lease for a wireless
//                     network (the newest); dhcpcd5/ too (the server's DHCP message)
// Where a file gives no absolute time, the lease was obtained when the file was written.

#include <cstdint>
#include <optional>
#include <string>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct LeaseFacts {
    std::string address;  // the leased address, when the file names it
    std::string server;   // DHCP server
    std::string primaryWins;
    std::string secondaryWins;
    bool timesKnown = false;
    std::int64_t obtained = 0;  // seconds since 1970-01-01 00:00:00 UTC
    std::int64_t expires = 0;
};

// The lease of one interface, or nullopt when no client left one.
std::optional<LeaseFacts> findLease(const LinuxRoots& roots, const std::string& iface, int ifindex);

// The readers, one per file form.
std::optional<LeaseFacts> parseNetworkdLease(std::string_view text, std::int64_t writtenAt);
// The last lease { ... } for iface; acceptUnnamed also takes a lease without an
// interface line (in a file named for the interface).
std::optional<LeaseFacts> parseDhclientLeases(std::string_view text, const std::string& iface,
                                              bool acceptUnnamed = false);
std::optional<LeaseFacts> parseDhcpMessage(std::string_view bytes, std::int64_t writtenAt);

}  // namespace tansaku::probes::linuxfs
