#pragma once
// Where the Linux sources read the machine. Every source takes these roots, so a test can
// point it at a small fixture tree (fixture/proc, fixture/sys, ...) instead of the real one.

#include <string>

namespace tansaku::probes::linuxfs {

struct LinuxRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string etc = "/etc";
    std::string run = "/run";
    std::string varLib = "/var/lib";
    std::string usr = "/usr";
    std::string dev = "/dev";

    // The same layout below one folder: <base>/proc, <base>/sys, <base>/etc, ...
    static LinuxRoots under(const std::string& base) {
        return {base + "/proc",    base + "/sys", base + "/etc", base + "/run",
                base + "/var/lib", base + "/usr", base + "/dev"};
    }
};

}  // namespace tansaku::probes::linuxfs
