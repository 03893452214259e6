// SPDX-License-Identifier: MIT
#pragma once
// A machine tree in a fresh temporary folder: a copy of one of fixtures/<name>, which a
// test may then change file by file. Removed again when the test ends.

#include <ctime>
#include <string>

#include "probes/linux/linux_roots.h"

class FixtureTree {
  public:
    // An empty tree, or a copy of fixtures/<name>.
    explicit FixtureTree(const std::string& fixture = {});
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::string& path() const { return path_; }
    tansaku::probes::linuxfs::LinuxRoots roots() const;

    // Paths are relative to the tree ("etc/samba/smb.conf"); folders are made as needed.
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;
    void setModified(const std::string& relative, std::time_t when) const;

  private:
    std::string path_;
};
