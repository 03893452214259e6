// SPDX-License-Identifier: MIT
#pragma once
// The D-Bus system bus, where NetworkManager and realmd answer, asked with a time limit.
// The bus comes from the roots: the machine's own system bus, a test's private bus, or
// none (fixture trees), so that no test asks the machine it runs on by accident.
//
// Services are asked only while they run: a call never starts (activates) a system
// service just to read from it. Every call has a time limit; once one call of a session
// has timed out, the session asks nothing more.

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

class BusSession {
  public:
    // budget: the time all calls of this session may take together.
    explicit BusSession(const LinuxRoots& roots,
                        std::chrono::milliseconds budget = std::chrono::milliseconds(1000));

    // True when the service holds its name on the bus now.
    bool running(const QString& service);
    // A property of an object of a running service; nullopt on any failure.
    std::optional<QVariant> property(const QString& service, const QString& path,
                                     const QString& interface, const QString& name);
    // A method call's first answer; nullopt on any failure.
    std::optional<QVariant> call(const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const QVariantList& arguments);

  private:
    std::optional<QVariant> send(const QDBusMessage& message);

    std::optional<QDBusConnection> connection_;
    std::chrono::steady_clock::time_point deadline_;
    bool gaveUp_ = false;
};

}  // namespace tansaku::probes::linuxfs
