// SPDX-License-Identifier: MIT
#pragma once
// Host name, domain name and DNS servers on Linux:
//   host name    the host name up to its first "."
//   domain name  the rest of the host name when it has one, else the resolver's "domain",
//                else its first "search" domain
//   DNS servers  the IPv4 "nameserver" lines of <etc>/resolv.conf; when that file only
//                names systemd-resolved's local stub (127.0.0.53), the upstream servers of
//                <run>/systemd/resolve/resolv.conf

#include <string>
#include <vector>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct ResolverFacts {
    std::string hostName;
    std::string domainName;
    std::vector<std::string> dnsServers;
};

ResolverFacts readResolver(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
