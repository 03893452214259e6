// SPDX-License-Identifier: MIT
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
    // The D-Bus bus where the system services (NetworkManager, realmd) answer: the
    // machine's system bus, another bus's address (a test's private bus), or "" for none.
    static constexpr const char* kMachineSystemBus = "system";
    std::string systemBus = kMachineSystemBus;

    // The same layout below one folder: <base>/proc, <base>/sys, <base>/etc, ...; a tree
    // of files has no bus of its own.
    static LinuxRoots under(const std::string& base) {
        return {base + "/proc",    base + "/sys", base + "/etc", base + "/run",
                base + "/var/lib", base + "/usr", base + "/dev", ""};
    }
};

}  // namespace tansaku::probes::linuxfs
