// SPDX-License-Identifier: MIT
#include "probes/linux/lease_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "probes/linux/checked_math.h"
#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// Finds the DHCP lease of a network interface by trying the files of several clients in turn.
// findLease asks for systemd-networkd's file first, then those of NetworkManager, dhclient and
// dhcpcd, and returns the first lease it can read; a file that cannot be opened or parsed just
// leads to the next candidate. networkd and dhcpcd leases are dated from the file's modification
// time plus a duration, while dhclient's carry their own dates. Times are seconds since 1970, and
// sums go through saturating helpers so that extreme values do not overflow.
std::optional<std::int64_t> modifiedAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtime);
}

// Days from 1970-01-01 to a date of the Gregorian calendar, negative before it. Years are counted
// from March, which puts the leap day at the end of the year. For 1970-01-01, y becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2 2024/01/11 20:41:55" (weekday, UTC date and time) or "epoch 1704998515".
std::optional<std::int64_t> dhclientTime(std::string_view text) {
    text = trimSpace(text);
    if (text.starts_with("epoch")) {
        const auto seconds = parseUnsigned(text.substr(5));
        if (!seconds) return std::nullopt;
        return toSigned(*seconds);
    }
    // The weekday before the blank is skipped unchecked. A single word such as "never" has no
    // blank and gives no time.
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    text = trimSpace(text.substr(blank + 1));
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // sscanf needs a NUL at the end, which a view does not promise, hence the copy. Second 60 is
    // let through for leap seconds.
    if (std::sscanf(std::string(text).c_str(), "%u/%u/%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) !=
            6 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    // 2024/01/11 20:41:55 is day 19733, so 1704931200 plus 74515 gives 1705005715.
    return saturatingAdd(saturatingMul(daysFromCivil(y, mo, d), std::int64_t{86400}),
                         std::int64_t{h} * 3600 + mi * 60 + s);
}

// "a.b.c.d, e.f.g.h" -> the first two addresses.
void winsPair(std::string_view list, LeaseFacts& lease) {
    std::vector<std::string> addresses;
    while (!list.empty() && addresses.size() < 2) {
        const auto comma = list.find(',');
        const auto item = trimSpace(list.substr(0, comma));
        if (!item.empty()) addresses.emplace_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (addresses.size() > 0) lease.primaryWins = addresses[0];
    if (addresses.size() > 1) lease.secondaryWins = addresses[1];
}

// b must point to at least four readable bytes; parseDhcpMessage checks the lengths before
// calling.
std::string ipv4Text(const unsigned char* b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// The files of folder whose names pass `wanted`, newest first.
std::vector<std::string> filesNewestFirst(const std::string& folder,
                                          const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::pair<std::int64_t, std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The dot test also drops the "." and ".." entries.
        if (name.empty() || name[0] == '.' || !wanted(name)) continue;
        const std::string path = folder + "/" + name;
        // A file that vanishes between the listing and the stat is left out.
        if (const auto time = modifiedAt(path)) found.emplace_back(*time, path);
    }
    ::closedir(dir);
    // Files with equal times keep the order in which the folder listed them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& [time, path] : found) paths.push_back(std::move(path));
    return paths;
}

// The "-" before the interface keeps a lease of "veth0" from matching "eth0".
bool isNetworkManagerLease(const std::string& name, const std::string& iface) {
    return name.ends_with("-" + iface + ".lease") &&
           (name.starts_with("dhclient-") || name.starts_with("internal-"));
}

// The dhclient6 files hold IPv6 leases, which are not wanted here.
bool isDhclientLeases(const std::string& name) {
    return name.starts_with("dhclient") && !name.starts_with("dhclient6") &&
           name.ends_with(".leases");
}

// dhclient.eth0.leases, dhclient-eth0.leases, dhclient-<uuid>-eth0.leases
bool namesInterface(const std::string& name, const std::string& iface) {
    return name.ends_with("." + iface + ".leases") || name.ends_with("-" + iface + ".leases");
}

// One statement of a lease block, "word value".
struct LeaseStatements {
    LeaseFacts lease;
    std::string iface;
    // Kept apart until finish, because the start of the lease is worked out from two of them and
    // the statements may come in any order.
    std::optional<std::int64_t> expire, renew, leaseTime;

    void add(std::string_view statement) {
        statement = trimSpace(statement);
        const auto blank = statement.find_first_of(" \t");
        // Drops a word without a value, and also the blank text usually left between the last ";"
        // and "}".
        if (blank == std::string_view::npos) return;
        const std::string_view word = statement.substr(0, blank);
        std::string_view value = trimSpace(statement.substr(blank + 1));
        if (word == "interface") {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            iface = value;
        } else if (word == "fixed-address") {
            lease.address = value;
        } else if (word == "expire") {
            expire = dhclientTime(value);
        } else if (word == "renew") {
            renew = dhclientTime(value);
        } else if (word == "option") {
            const auto space = value.find_first_of(" \t");
            if (space == std::string_view::npos) return;
            const std::string_view name = value.substr(0, space);
            const std::string_view data = trimSpace(value.substr(space + 1));
            if (name == "dhcp-server-identifier") {
                lease.server = data;
            } else if (name == "netbios-name-servers") {
                winsPair(data, lease);
            } else if (name == "dhcp-lease-time") {
                // A number that does not parse leaves leaseTime as it was.
                if (auto seconds = parseUnsigned(data)) leaseTime = toSigned(*seconds);
            }
        }
    }

    LeaseFacts finish() {
        // Without an expiry the other times are not used and timesKnown is not set here.
        if (expire) {
            lease.timesKnown = true;
            // With expiry 10000 and lease time 3600 the lease began at 6400. Without the lease
            // time, a renewal at 8200 gives 8200 + (8200 - 10000), again 6400.
            lease.expires = *expire;
            // The renewal falls half way through the lease when no lease time is given.
            lease.obtained = leaseTime ? saturatingSub(*expire, *leaseTime)
                             : renew   ? saturatingAdd(*renew, saturatingSub(*renew, *expire))
                                       : *expire;
        }
        return lease;
    }
};
}  // namespace

std::optional<LeaseFacts> parseNetworkdLease(std::string_view text, std::int64_t writtenAt) {
    const auto address = keyValue(text, "ADDRESS", '=');
    // The address is the one required key; a missing server or lifetime still gives a lease.
    if (!address) return std::nullopt;
    LeaseFacts lease;
    lease.address = *address;
    lease.server = keyValue(text, "SERVER_ADDRESS", '=').value_or(std::string());
    if (const auto lifetime = keyValue(text, "LIFETIME", '=')) {
        if (const auto seconds = parseUnsigned(*lifetime)) {
            lease.timesKnown = true;
            // The lifetime is counted from the time the file was written: written at 1000 with
            // LIFETIME 3600, the lease expires at 4600.
            lease.obtained = writtenAt;
            lease.expires = saturatingAdd(writtenAt, toSigned(*seconds));
        }
    }
    return lease;
}

std::optional<LeaseFacts> parseDhclientLeases(std::string_view text, const std::string& iface,
                                              bool acceptUnnamed) {
    // Statements end at ";", blocks are "header { ... }"; inside quoted strings (with
    // backslash escapes) braces, semicolons and "#" are text, outside "#" starts a comment.
    std::optional<LeaseFacts> found;
    std::optional<LeaseStatements> lease;  // the lease block being read
    std::string statement;
    // Counts the braces of every block, not only leases, so statements nested deeper than the
    // lease itself are not taken for its own.
    int depth = 0;
    bool quoted = false, escaped = false, comment = false;
    for (const char c : text) {
        if (comment) {
            if (c == '\n') comment = false;
            continue;
        }
        if (quoted) {
            // Quoted text is stored with its quotes and backslashes; add strips the outer quotes
            // of the interface name.
            statement.push_back(c);
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;
                statement.push_back(c);
                break;
            case '#':
                comment = true;
                break;
            case ';':
                if (lease && depth == 1) lease->add(statement);
                statement.clear();
                break;
            case '{':
                // Only a top-level block whose header is exactly "lease" is collected; others are
                // just counted for depth.
                if (depth == 0 && trimSpace(statement) == "lease") lease.emplace();
                ++depth;
                statement.clear();
                break;
            case '}':
                if (lease && depth == 1) {
                    // A last statement without its ";" still counts.
                    lease->add(statement);
                    // The file grows at its end: the last lease is the current one.
                    if (lease->iface == iface || (acceptUnnamed && lease->iface.empty()))
                        found = lease->finish();
                    lease.reset();
                }
                // A stray "}" must not take depth below 0, or later lease blocks would no longer
                // open at depth 0.
                if (depth > 0) --depth;
                statement.clear();
                break;
            case '\n':
            case '\r':
            case '\t':
                // Line ends become blanks so that words on neighbouring lines stay apart.
                statement.push_back(' ');
                break;
            default:
                statement.push_back(c);
        }
    }
    // A block cut off before its "}" is not used; the last complete match stands.
    return found;
}

std::optional<LeaseFacts> parseDhcpMessage(std::string_view bytes, std::int64_t writtenAt) {
    // BOOTP header (236 bytes), the magic cookie, then options: code, length, data.
    constexpr std::size_t kOptions = 240;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The size test runs first, so the four cookie bytes at 236 to 239 exist when they are read.
    if (bytes.size() < kOptions || b[236] != 99 || b[237] != 130 || b[238] != 83 || b[239] != 99) {
        return std::nullopt;
    }
    LeaseFacts lease;
    lease.address = ipv4Text(b + 16);  // yiaddr
    std::optional<std::int64_t> leaseTime;
    for (std::size_t i = kOptions; i < bytes.size();) {
        const unsigned code = b[i];
        // Code 0 is padding, a single byte without a length.
        if (code == 0) {
            ++i;
            continue;
        }
        // Code 255 ends the options; a code without its length byte ends them too.
        if (code == 255 || i + 1 >= bytes.size()) break;
        const std::size_t length = b[i + 1];
        const unsigned char* data = b + i + 2;
        // An option that claims to run past the end stops the loop, and what was read before it is
        // kept.
        if (i + 2 + length > bytes.size()) break;
        if (code == 54 && length == 4) lease.server = ipv4Text(data);
        if (code == 51 && length == 4) {
            // The bytes are in network order: 00 01 51 80 is 86400. Widening the first byte to 64
            // bits keeps a lease time of 0x80000000 or more positive.
            leaseTime = (std::int64_t{data[0]} << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
        }
        // The option is a list of four-byte addresses; those after the second are ignored.
        if (code == 44 && length >= 4) {
            lease.primaryWins = ipv4Text(data);
            if (length >= 8) lease.secondaryWins = ipv4Text(data + 4);
        }
        // Steps over the code and length bytes as well as the data, so a four-byte option moves i
        // by 6.
        i += 2 + length;
    }
    if (leaseTime) {
        lease.timesKnown = true;
        lease.obtained = writtenAt;
        lease.expires = saturatingAdd(writtenAt, *leaseTime);
    }
    return lease;
}

std::optional<LeaseFacts> findLease(const LinuxRoots& roots, const std::string& iface,
                                    int ifindex) {
    // The name becomes part of the file names below, where a slash would point into another
    // folder.
    if (iface.empty() || iface.find('/') != std::string::npos) return std::nullopt;

    // networkd names its lease files by interface index, not by name.
    const std::string networkd = roots.run + "/systemd/netif/leases/" + std::to_string(ifindex);
    if (auto text = readFile(networkd)) {
        // A file without an ADDRESS falls through to the other clients. If its time cannot be
        // read, 0 is used.
        if (auto lease = parseNetworkdLease(*text, modifiedAt(networkd).value_or(0))) return lease;
    }

    for (const std::string& path : filesNewestFirst(
             roots.varLib + "/NetworkManager",
             [&](const std::string& name) { return isNetworkManagerLease(name, iface); })) {
        const auto text = readFile(path);
        if (!text) continue;
        // The name decides the format: "dhclient-" files hold lease blocks, while "internal-"
        // files hold KEY=value lines.
        if (path.find("/dhclient-") != std::string::npos) {
            // NetworkManager's dhclient files may leave out the interface line.
            if (auto lease = parseDhclientLeases(*text, iface, true)) return lease;
        } else if (auto address = keyValue(*text, "ADDRESS", '=')) {
            LeaseFacts lease;  // the internal client records the address alone
            lease.address = *address;
            return lease;
        }
    }

    // dhclient: the files named for the interface first (a lease there may leave out the
    // interface line), then the others; newest first within each.
    const auto dhclientFiles = filesNewestFirst(roots.varLib + "/dhcp", isDhclientLeases);
    // own also serves as acceptUnnamed: in a file not named for this interface, a lease without an
    // interface line could belong to any other, so it is refused there.
    for (const bool own : {true, false}) {
        for (const std::string& path : dhclientFiles) {
            const std::string name = path.substr(path.rfind('/') + 1);
            if (namesInterface(name, iface) != own) continue;
            if (auto text = readFile(path)) {
                if (auto lease = parseDhclientLeases(*text, iface, own)) return lease;
            }
        }
    }

    // dhcpcd: <iface>.lease, or per wireless network <iface>-<ssid>.lease (the newest).
    for (const std::string& folder : {roots.varLib + "/dhcpcd", roots.varLib + "/dhcpcd5"}) {
        // The two fixed names are tried before the per-network files, whatever their times; a
        // missing file simply fails to open.
        std::vector<std::string> paths;
        for (const std::string& name : {iface + ".lease", "dhcpcd-" + iface + ".lease"})
            paths.push_back(folder + "/" + name);
        // The "-" after the interface is part of the match, so "wlan0-home.lease" fits wlan0 but
        // "wlan01.lease" does not.
        for (std::string& path : filesNewestFirst(folder, [&](const std::string& name) {
                 return name.ends_with(".lease") && (name.starts_with(iface + "-") ||
                                                     name.starts_with("dhcpcd-" + iface + "-"));
             })) {
            paths.push_back(std::move(path));
        }
        for (const std::string& path : paths) {
            if (auto bytes = readFile(path)) {
                // dhcpcd stores the raw DHCP message, so a file without the cookie is passed over
                // for the next path.
                if (auto lease = parseDhcpMessage(*bytes, modifiedAt(path).value_or(0)))
                    return lease;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tansaku::probes::linuxfs
