// SPDX-License-Identifier: MIT
#pragma once
// The D-Bus system bus, where NetworkManager and realmd answer, asked with a time limit.
// The bus comes from the roots: the machine's own system bus, a test's private bus, or
// none (fixture trees), so that no test asks the machine it runs on by accident.
//
// The bus client library (libdbus-1.so.3) is loaded on the first connection, which is
// made only where there is a bus to connect to: a report on a machine without one maps
// neither it nor the libraries it brings. Without the library there is no bus.
//
// Services are asked only while they run: a call never starts (activates) a system
// service just to read from it. Every call has a time limit; once one call of a session
// has timed out, the session asks nothing more.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "probes/linux/linux_roots.h"

struct DBusConnection;

namespace tansaku::probes::linuxfs {

// The first value of a reply, as the probes read it (a variant is read for what it
// holds): a string, object path or signature, or a number in decimal, is `text`; a
// boolean is `truth` (and `text` "true" or "false"); an array of such values is `texts`;
// a dictionary with such keys is `fields`, each value as its text.
struct BusValue {
    std::string text;
    bool truth = false;
    std::vector<std::string> texts;
    std::map<std::string, std::string> fields;
};

class BusSession {
  public:
    // budget: the time all calls of this session may take together.
    explicit BusSession(const LinuxRoots& roots,
                        std::chrono::milliseconds budget = std::chrono::milliseconds(1000));
    ~BusSession();
    BusSession(const BusSession&) = delete;
    BusSession& operator=(const BusSession&) = delete;

    // True when the service holds its name on the bus now.
    bool running(const std::string& service);
    // A property of an object of a running service; nullopt on any failure.
    std::optional<BusValue> property(const std::string& service, const std::string& path,
                                     const std::string& interface, const std::string& name);
    // A method call with text arguments: its first answer; nullopt on any failure.
    std::optional<BusValue> call(const std::string& service, const std::string& path,
                                 const std::string& interface, const std::string& method,
                                 const std::vector<std::string>& arguments);

  private:
    DBusConnection* connection_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool gaveUp_ = false;
};

}  // namespace tansaku::probes::linuxfs
