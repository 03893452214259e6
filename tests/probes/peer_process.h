// SPDX-License-Identifier: MIT
#pragma once
// A test peer in a process group of its own (a print server, a private bus with fake
// services): started with its arguments, its first line of output read (a port, a bus
// address), and the whole group ended when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

class PeerProcess {
  public:
    explicit PeerProcess(std::vector<std::string> argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The peer's first line of output, without its line end; empty when it wrote none.
    const std::string& firstLine() const { return firstLine_; }

  private:
    pid_t pid_ = 0;
    std::string firstLine_;
};
