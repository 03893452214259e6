// SPDX-License-Identifier: MIT
#pragma once
// Workgroup or domain membership on Linux, from what an ordinary user may read:
//   <etc>/samba/smb.conf  security = ads with a realm, or security = domain: a domain, named
//                         by its workgroup (the short domain name) or else its realm
//   then a joined realm:  <etc>/sssd/sssd.conf (root only; its first domain's krb5_realm,
//                         ad_domain or name), realmd over D-Bus (while it runs), SSSD's
//                         public <varLib>/sss/pubconf/kdcinfo.<REALM>, or krb5.conf's
//                         default_realm where the machine has its key table
//                         (<etc>/krb5.keytab); named by smb.conf's workgroup when smb.conf
//                         names the same realm (the short name), else by the realm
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
