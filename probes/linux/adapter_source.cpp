// SPDX-License-Identifier: MIT
#include "probes/linux/adapter_source.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>

#include "probes/linux/file_text.h"
#include "probes/linux/network_manager_source.h"

namespace tansaku::probes::linuxfs {

namespace {
// Builds the adapter list from sysfs, udev data, the kernel's route table and IPv4 addresses
// handed in by the caller, which liveIpv4Addresses can supply. readAdapters works in two passes:
// it first collects and sorts what sysfs tells of each interface, then joins address, gateway and
// lease to it by interface name. Within the second pass the address has to be set before the
// lease, because it decides whether NetworkManager is asked and whether a found lease is kept.
constexpr unsigned kArpEther = 1;
constexpr unsigned kArpPpp = 512;
constexpr unsigned kArpLoopback = 772;

std::string dotted(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return "0.0.0.0";
    return text;
}

// Reads colon-separated hexadecimal bytes: "00:1a:2b" gives 0, 26, 43. One bad part discards the
// whole address rather than leaving half of it, and reading stops at 32 bytes.
std::vector<std::uint8_t> parseMac(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    text = trimSpace(text);
    while (!text.empty() && bytes.size() < 32) {
        const auto colon = text.find(':');
        const auto value = parseUnsigned(text.substr(0, colon), 16);
        if (!value || *value > 255) return {};
        bytes.push_back(static_cast<std::uint8_t>(*value));
        // The last byte has no colon after it. Without this exit npos + 1 would wrap to 0, nothing
        // would be removed, and the same byte would repeat until the limit of 32.
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return bytes;
}

// Default gateways per interface: the route to 0.0.0.0/0 with the gateway flag and the
// lowest metric. Addresses in the file are hexadecimal in the host's byte order.
std::map<std::string, std::string> defaultGateways(const LinuxRoots& roots) {
    // Interface name to the lowest metric seen so far and the gateway that came with it.
    std::map<std::string, std::pair<std::uint64_t, std::string>> best;
    const auto text = readFile(roots.proc + "/net/route");
    if (!text) return {};
    bool header = true;
    for (std::string_view line : splitLines(*text)) {
        // The first line holds the column titles.
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string_view> fields;
        while (!line.empty()) {
            const auto start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const auto end = line.find_first_of(" \t");
            fields.push_back(line.substr(0, end));
            // The last field runs to the end of the line, and remove_prefix must not be given
            // npos.
            if (end == std::string_view::npos) break;
            line.remove_prefix(end);
        }
        // The mask is the eighth column, so a shorter line cannot be judged.
        if (fields.size() < 8) continue;
        const auto destination = parseUnsigned(fields[1], 16);
        const auto gateway = parseUnsigned(fields[2], 16);
        const auto flags = parseUnsigned(fields[3], 16);
        const auto metric = parseUnsigned(fields[6]);
        const auto mask = parseUnsigned(fields[7], 16);
        if (!destination || !gateway || !flags || !metric || !mask) continue;
        constexpr std::uint64_t kUp = 0x1, kGateway = 0x2;
        // Both flag bits are needed: flags 0003 pass, while 0001, a default route straight onto
        // the link, names no gateway and is passed over.
        if (*destination != 0 || *mask != 0 || (*flags & (kUp | kGateway)) != (kUp | kGateway))
            continue;
        in_addr address{};
        address.s_addr = static_cast<in_addr_t>(*gateway);
        char textAddress[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, textAddress, sizeof textAddress);
        const std::string name(fields[0]);
        const auto found = best.find(name);
        // With metrics 600 and 100 the route of 100 wins; on equal metrics the earlier line stays.
        if (found == best.end() || *metric < found->second.first)
            best[name] = {*metric, textAddress};
    }
    std::map<std::string, std::string> gateways;
    for (const auto& [name, entry] : best) gateways[name] = entry.second;
    return gateways;
}

// Gives empty text when the database names no model, which makes readAdapters fall back to
// readableDescription. The vendor is put in front unless the model already begins with it.
std::string udevModel(const LinuxRoots& roots, int index) {
    const auto text = readFile(roots.run + "/udev/data/n" + std::to_string(index));
    if (!text) return {};
    const auto model = keyValue(*text, "E:ID_MODEL_FROM_DATABASE", '=');
    if (!model || model->empty()) return {};
    const auto vendor = keyValue(*text, "E:ID_VENDOR_FROM_DATABASE", '=');
    if (vendor && !vendor->empty() && !model->starts_with(*vendor)) return *vendor + " " + *model;
    return *model;
}

std::string readableDescription(const LinuxRoots& roots, const std::string& name, unsigned type) {
    const std::string base = roots.sys + "/class/net/" + name;
    if (type == kArpPpp || name.starts_with("ppp")) return "PPP adapter " + name;
    std::string kind = "Network adapter ";
    // Wireless is tested before the type because Wi-Fi interfaces commonly report the Ethernet
    // type as well. A bridge of that type reads "Ethernet adapter docker0", with no driver in
    // brackets when there is no device behind it.
    if (pathExists(base + "/wireless") || pathExists(base + "/phy80211")) {
        kind = "Wireless adapter ";
    } else if (type == kArpEther) {
        kind = "Ethernet adapter ";
    }
    std::string driver;
    if (auto uevent = readFile(base + "/device/uevent"))
        driver = keyValue(*uevent, "DRIVER", '=').value_or("");
    return kind + name + (driver.empty() ? std::string() : " (" + driver + ")");
}
// The address of an interface: its own (unlabelled) one first, else the first one with a
// label of it ("eth0:1" belongs to eth0).
const InterfaceAddress* addressOf(const std::vector<InterfaceAddress>& addresses,
                                  const std::string& name) {
    const InterfaceAddress* labelled = nullptr;
    for (const InterfaceAddress& a : addresses) {
        // An exact name wins at once, even after a labelled one was noted. The result points into
        // the caller's vector, so that vector must outlive it unchanged.
        if (a.interfaceName == name) return &a;
        // The size test guards the index after it, and the colon keeps "eth1" from claiming
        // "eth10:1".
        if (labelled == nullptr && a.interfaceName.size() > name.size() &&
            a.interfaceName.starts_with(name) && a.interfaceName[name.size()] == ':') {
            labelled = &a;
        }
    }
    return labelled;
}
}  // namespace

std::vector<InterfaceAddress> liveIpv4Addresses() {
    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs also lists interfaces without an address, with a null ifa_addr.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            entry->ifa_name == nullptr) {
            continue;
        }
        // Names and addresses are copied into strings here, since the list is freed below.
        addresses.push_back({entry->ifa_name, dotted(entry->ifa_addr), dotted(entry->ifa_netmask)});
    }
    ::freeifaddrs(list);
    return addresses;
}

// An empty list means the directory was read but held no adapter to show, unlike nullopt.
std::optional<std::vector<AdapterFacts>> readAdapters(
    const LinuxRoots& roots, const std::vector<InterfaceAddress>& addresses) {
    const std::string classNet = roots.sys + "/class/net";
    DIR* dir = ::opendir(classNet.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<AdapterFacts> adapters;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string base = classNet + "/" + name;
        const auto type = parseUnsigned(readFirstLine(base + "/type").value_or(""));
        const auto index = parseUnsigned(readFirstLine(base + "/ifindex").value_or(""));
        // An interface whose type or index does not parse is left out, as the index is needed for
        // sorting and for the udev and lease lookups.
        if (!type || !index || *type == kArpLoopback || name == "lo") continue;
        AdapterFacts adapter;
        adapter.index = static_cast<int>(*index);
        adapter.name = name;
        adapter.physical = pathExists(base + "/device");
        adapter.description = udevModel(roots, adapter.index);
        if (adapter.description.empty())
            adapter.description = readableDescription(roots, name, *type);
        const auto length = parseUnsigned(readFirstLine(base + "/addr_len").value_or(""));
        adapter.mac = parseMac(readFirstLine(base + "/address").value_or(""));
        // The length can only shorten the address: a length of 0 leaves no MAC, and a larger one
        // adds no bytes.
        if (length && *length < adapter.mac.size()) adapter.mac.resize(*length);
        adapters.push_back(std::move(adapter));
    }
    ::closedir(dir);
    // Virtual interfaces (no device behind them) first, then the network cards, each group
    // in index order: the adapter shown is the last one, so it is a real card wherever
    // there is one, however many bridges, tunnels and container links were made later.
    std::sort(adapters.begin(), adapters.end(), [](const AdapterFacts& a, const AdapterFacts& b) {
        // A card eth0 with index 2 and a bridge docker0 with index 3 come out as docker0, eth0.
        if (a.physical != b.physical) return !a.physical;
        return a.index < b.index;
    });

    // Read once and shared by the adapters below.
    const auto gateways = defaultGateways(roots);
    std::optional<BusSession> bus;  // made when the first adapter needs it
    for (AdapterFacts& adapter : adapters) {
        const InterfaceAddress* address = addressOf(addresses, adapter.name);
        if (address != nullptr) {
            adapter.address = address->address;
            adapter.mask = address->mask;
        }
        if (const auto gateway = gateways.find(adapter.name); gateway != gateways.end()) {
            adapter.gateway = gateway->second;
        }
        // NetworkManager first (its internal client leaves no details in files), then the
        // files the DHCP clients leave. An interface without an address has no lease to show.
        if (adapter.address != "0.0.0.0") {
            if (!bus) bus.emplace(roots);
            adapter.lease = networkManagerLease(*bus, adapter.name);
        }
        // Files are searched when NetworkManager gave nothing or was not asked.
        if (!adapter.lease) adapter.lease = findLease(roots, adapter.name, adapter.index);
        // A lease for another address is left over from an earlier network (or the
        // interface is not connected now): it says nothing about the present one.
        if (adapter.lease && !adapter.lease->address.empty() &&
            adapter.lease->address != adapter.address) {
            adapter.lease.reset();
        }
    }
    return adapters;
}

}  // namespace tansaku::probes::linuxfs
