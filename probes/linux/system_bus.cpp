// SPDX-License-Identifier: MIT
#include "probes/linux/system_bus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <algorithm>
#include <cstdlib>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// One call waits at most this long, within the session's budget.
constexpr std::chrono::milliseconds kCallLimit(400);

// An empty address in the roots means no bus at all, the kMachineSystemBus marker means Qt's
// shared system bus connection, and any other text is taken as a bus address. Nullopt leaves the
// session without a connection, and send then answers nullopt to everything.
std::optional<QDBusConnection> connect(const LinuxRoots& roots) {
    if (roots.systemBus.empty()) return std::nullopt;
    if (roots.systemBus == LinuxRoots::kMachineSystemBus) {
        // Without a bus socket there is nothing to connect to; connecting would only fail.
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        // The socket is only looked for when the variable gives no address, since a bus named
        // there may listen somewhere else.
        if ((address == nullptr || *address == '\0') &&
            !pathExists(roots.run + "/dbus/system_bus_socket")) {
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return std::nullopt;
        return bus;
    }
    const QString address = QString::fromStdString(roots.systemBus);
    // Qt keeps connections by name, so putting the address in the name gives each address its own
    // connection, and sessions on the same address share one.
    QDBusConnection bus = QDBusConnection::connectToBus(address, "tansaku-probes " + address);
    if (!bus.isConnected()) return std::nullopt;
    return bus;
}
}  // namespace

// connection_ is declared before deadline_ and so is initialised first: the time spent connecting
// is not taken from the budget.
BusSession::BusSession(const LinuxRoots& roots, std::chrono::milliseconds budget)
    : connection_(connect(roots)), deadline_(std::chrono::steady_clock::now() + budget) {}

// Every request of the session passes through here, so the deadline and gaveUp_ hold for running,
// property and call alike. Once gaveUp_ is set, nothing resets it.
std::optional<QVariant> BusSession::send(const QDBusMessage& message) {
    if (!connection_ || gaveUp_) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    // The cast to milliseconds drops fractions, so less than one whole millisecond left already
    // counts as used up.
    if (left.count() <= 0) {
        gaveUp_ = true;
        return std::nullopt;
    }
    // The smaller of the two limits applies: with 900 ms left the call may wait 400 ms, with 150
    // ms left only 150 ms.
    const int limit = static_cast<int>(std::min(left, kCallLimit).count());
    const QDBusMessage reply = connection_->call(message, QDBus::Block, limit);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        // Only these errors end the session. Others, such as an unknown service or property, fail
        // this one call and leave the session open for the next.
        if (error == "org.freedesktop.DBus.Error.NoReply" ||
            error == "org.freedesktop.DBus.Error.Timeout" ||
            error == "org.freedesktop.DBus.Error.Disconnected") {
            gaveUp_ = true;  // a silent service stays silent: ask it nothing more
        }
        return std::nullopt;
    }
    // A reply without arguments has no first value to return, so a method that answers with
    // nothing also gives nullopt.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

// Asks the bus daemon itself, not the service. False also stands for a failed question, so a
// missing bus looks the same as a stopped service.
bool BusSession::running(const QString& service) {
    const auto answer = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", {service});
    return answer && answer->toBool();
}

std::optional<QVariant> BusSession::call(const QString& service, const QString& path,
                                         const QString& interface, const QString& method,
                                         const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Never start a system service just to read from it.
    message.setAutoStartService(false);
    return send(message);
}

std::optional<QVariant> BusSession::property(const QString& service, const QString& path,
                                             const QString& interface, const QString& name) {
    auto answer = call(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    if (!answer) return std::nullopt;
    // Properties.Get wraps its value in a D-Bus variant; it is unwrapped here so that callers get
    // the plain value.
    if (answer->canConvert<QDBusVariant>()) return answer->value<QDBusVariant>().variant();
    return answer;
}

}  // namespace tansaku::probes::linuxfs
