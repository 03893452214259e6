// SPDX-License-Identifier: MIT
#include "probes/linux/resolver_source.h"

#include <arpa/inet.h>

#include <optional>

#include "probes/linux/file_text.h"
#include "probes/linux/names_source.h"

namespace tansaku::probes::linuxfs {

namespace {
// Compared as text in two places: to notice that a nameserver line names the stub, and to check
// that it is the one server kept.
constexpr std::string_view kStub = "127.0.0.53";

struct ResolvConf {
    std::vector<std::string> servers;
    std::string domain;
    std::string firstSearch;
    bool stubOnly = false;
};

// Accepts only a full dotted IPv4 address, for which inet_pton returns 1. The view is copied into
// a string because inet_pton needs a terminating zero.
bool isIpv4(std::string_view text) {
    in_addr address{};
    return ::inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

// Nullopt means the file could not be read; a readable file without usable lines gives an empty
// ResolvConf instead. A later "domain" line replaces an earlier one, while the first usable
// "search" line is kept.
std::optional<ResolvConf> readResolvConf(const std::string& path) {
    const auto text = readFile(path);
    if (!text) return std::nullopt;
    ResolvConf conf;
    bool stubSeen = false;
    for (std::string_view line : splitLines(*text)) {
        line = trimSpace(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const auto blank = line.find_first_of(" \t");
        if (blank == std::string_view::npos) continue;
        const std::string_view word = line.substr(0, blank);
        std::string_view value = trimSpace(line.substr(blank + 1));
        if (word == "nameserver") {
            value = value.substr(0, value.find_first_of(" \t"));
            if (value == kStub) stubSeen = true;
            // The record holds dotted IPv4 addresses; IPv6 servers do not fit in it.
            if (isIpv4(value)) conf.servers.emplace_back(value);
        } else if (word == "domain") {
            conf.domain = value.substr(0, value.find_first_of(" \t"));
        } else if (word == "search" && conf.firstSearch.empty()) {
            const std::string_view first = value.substr(0, value.find_first_of(" \t"));
            // A lone "." is the DNS root and no domain name, so firstSearch stays empty and a
            // later "search" line can still fill it.
            if (first != ".") conf.firstSearch = first;
        }
    }
    // IPv6 servers were never added to the list, so the stub beside an IPv6 server still counts as
    // alone.
    conf.stubOnly = stubSeen && conf.servers.size() == 1 && conf.servers[0] == kStub;
    return conf;
}

}  // namespace

ResolverFacts readResolver(const LinuxRoots& roots) {
    ResolverFacts facts;
    const std::string host = kernelHostName(roots).value_or(std::string());
    const auto dot = host.find('.');
    // Without a dot, find gives npos and substr takes the whole name. "pc.example.org" splits into
    // "pc" and "example.org".
    facts.hostName = host.substr(0, dot);
    if (dot != std::string::npos) facts.domainName = host.substr(dot + 1);

    auto conf = readResolvConf(roots.etc + "/resolv.conf");
    if (conf && conf->stubOnly) {
        // When the upstream file cannot be read, the stub's own address stays as the answer. When
        // it can, its servers replace the stub, but its domain and search only fill what the first
        // file left empty.
        if (auto upstream = readResolvConf(roots.run + "/systemd/resolve/resolv.conf")) {
            conf->servers = upstream->servers;
            if (conf->domain.empty()) conf->domain = upstream->domain;
            if (conf->firstSearch.empty()) conf->firstSearch = upstream->firstSearch;
        }
    }
    if (conf) {
        facts.dnsServers = conf->servers;
        if (facts.domainName.empty())
            facts.domainName = !conf->domain.empty() ? conf->domain : conf->firstSearch;
    }
    return facts;
}

}  // namespace tansaku::probes::linuxfs
