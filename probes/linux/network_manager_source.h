// SPDX-License-Identifier: MIT
#pragma once
// DHCP leases from NetworkManager over D-Bus. NetworkManager's internal DHCP client (its
// default) writes no lease details to files; it keeps them as the options of the device's
// DHCP4Config:
//   ip_address              the leased address
//   dhcp_server_identifier  the DHCP server
//   netbios_name_servers    the WINS servers, separated by blanks
//   expiry                  when the lease expires, seconds since 1970
//   dhcp_lease_time         the lease's length in seconds (obtained = expiry - length)
// Asked only while NetworkManager runs, with the time limits of BusSession.

#include <map>
#include <optional>
#include <string>

#include "probes/linux/lease_files.h"
#include "probes/linux/system_bus.h"

namespace tansaku::probes::linuxfs {

LeaseFacts leaseFromNetworkManagerOptions(const std::map<std::string, std::string>& options);

// The lease NetworkManager holds for the interface, or nullopt (not running, not its
// device, no DHCP, no answer in time).
std::optional<LeaseFacts> networkManagerLease(BusSession& bus, const std::string& iface);

}  // namespace tansaku::probes::linuxfs
