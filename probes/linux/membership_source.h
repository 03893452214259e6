#pragma once
// Workgroup or domain membership on Linux, from the Samba and SSSD configuration:
//   <etc>/samba/smb.conf  security = ads with a realm, or security = domain: a domain, named
//                         by its workgroup (the short domain name) or else its realm
//   <etc>/sssd/sssd.conf  the first of its domains: a domain, named by krb5_realm, else
//                         ad_domain, else the domain's own name
//   smb.conf workgroup    otherwise, a workgroup of that name
//   nothing of these      not determined

#include <string>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct MembershipFacts {
    enum class Kind { Unknown, Workgroup, Domain };
    Kind kind = Kind::Unknown;
    std::string name;  // UTF-8
};

MembershipFacts readMembership(const LinuxRoots& roots);

}  // namespace tansaku::probes::linuxfs
