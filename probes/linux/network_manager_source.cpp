// SPDX-License-Identifier: MIT
#include "probes/linux/network_manager_source.h"

#include "probes/linux/checked_math.h"
#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// Fetches one interface's DHCP lease from NetworkManager and turns it into LeaseFacts.
// networkManagerLease walks the bus from interface name to device path to DHCP configuration path
// to options, each query needing the previous answer, and gives up with nullopt at the first gap.
// The options then go to leaseFromNetworkManagerOptions, which works on text alone and needs no
// bus.
const std::string kService = "org.freedesktop.NetworkManager";

// A missing or unparsable option is nullopt, not 0, so the caller can tell it from a real time; a
// number too large for int64_t becomes its maximum.
std::optional<std::int64_t> seconds(const std::map<std::string, std::string>& options,
                                    const char* key) {
    const auto found = options.find(key);
    if (found == options.end()) return std::nullopt;
    const auto value = parseUnsigned(found->second);
    if (!value) return std::nullopt;
    return toSigned(*value);
}

}  // namespace

LeaseFacts leaseFromNetworkManagerOptions(const std::map<std::string, std::string>& options) {
    LeaseFacts lease;
    const auto text = [&](const char* key) {
        const auto found = options.find(key);
        return found == options.end() ? std::string() : std::string(trimSpace(found->second));
    };
    lease.address = text("ip_address");
    lease.server = text("dhcp_server_identifier");
    const std::string winsList = text("netbios_name_servers");
    std::string_view wins = winsList;
    std::string names[2];
    for (std::string& name : names) {
        wins = trimSpace(wins);
        const auto blank = wins.find_first_of(" \t,");
        name = std::string(wins.substr(0, blank));
        wins = blank == std::string_view::npos ? std::string_view() : wins.substr(blank + 1);
    }
    lease.primaryWins = names[0];
    lease.secondaryWins = names[1];
    const auto expiry = seconds(options, "expiry");
    const auto length = seconds(options, "dhcp_lease_time");
    // The start is derived, so both numbers are needed: expiry 10000 and length 3600 give obtained
    // 6400. Otherwise timesKnown stays false.
    if (expiry && length) {
        lease.timesKnown = true;
        lease.expires = *expiry;
        lease.obtained = saturatingSub(*expiry, *length);
    }
    return lease;
}

std::optional<LeaseFacts> networkManagerLease(BusSession& bus, const std::string& iface) {
    if (!bus.running(kService)) return std::nullopt;
    const auto device = bus.call(kService, "/org/freedesktop/NetworkManager", kService,
                                 "GetDeviceByIpIface", {iface});
    if (!device) return std::nullopt;
    const auto config = bus.property(kService, device->text, kService + ".Device", "Dhcp4Config");
    if (!config) return std::nullopt;
    const std::string& configPath = config->text;
    // D-Bus object paths cannot be empty, so "/" stands for no object.
    if (configPath.empty() || configPath == "/") return std::nullopt;  // no DHCP
    const auto options = bus.property(kService, configPath, kService + ".DHCP4Config", "Options");
    if (!options) return std::nullopt;
    const std::map<std::string, std::string>& values = options->fields;
    // Without this, an empty option set would come back as a found lease with blank fields.
    if (values.empty()) return std::nullopt;
    return leaseFromNetworkManagerOptions(values);
}

}  // namespace tansaku::probes::linuxfs
