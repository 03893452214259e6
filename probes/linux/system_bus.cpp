// SPDX-License-Identifier: MIT
#include "probes/linux/system_bus.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// One call waits at most this long, within the session's budget.
constexpr std::chrono::milliseconds kCallLimit(400);

// The bus client library's calls, bound on the first connection.
struct BusCalls {
    // decltype takes the type from the header without using the function, so these fields need no
    // linking against libdbus. A call added here must also be bound in busCalls(), or it stays
    // null.
    decltype(&::dbus_threads_init_default) threadsInit;
    decltype(&::dbus_error_init) errorInit;
    decltype(&::dbus_error_free) errorFree;
    decltype(&::dbus_bus_get_private) busGetPrivate;
    decltype(&::dbus_connection_open_private) openPrivate;
    decltype(&::dbus_bus_register) busRegister;
    decltype(&::dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&::dbus_connection_close) close;
    decltype(&::dbus_connection_unref) unref;
    decltype(&::dbus_connection_send_with_reply_and_block) sendWithReplyAndBlock;
    decltype(&::dbus_message_new_method_call) newMethodCall;
    decltype(&::dbus_message_set_auto_start) setAutoStart;
    decltype(&::dbus_message_unref) messageUnref;
    decltype(&::dbus_message_iter_init) iterInit;
    decltype(&::dbus_message_iter_init_append) iterInitAppend;
    decltype(&::dbus_message_iter_append_basic) iterAppendBasic;
    decltype(&::dbus_message_iter_get_arg_type) iterArgType;
    decltype(&::dbus_message_iter_get_basic) iterGetBasic;
    decltype(&::dbus_message_iter_recurse) iterRecurse;
    decltype(&::dbus_message_iter_next) iterNext;
};

// Null when the library or one of its calls is missing: then there is no bus.
const BusCalls* busCalls() {
    // The static initialiser runs once, even when several threads arrive together, and its result
    // is kept: after a failure every later caller gets null without another attempt to load the
    // library.
    static const BusCalls* const calls = []() -> const BusCalls* {
        // Never closed: the library keeps state of its own for the process.
        void* library = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static BusCalls c;
        bool all = true;
        // The field's own type supplies the cast, so the name string must be that of the function
        // the field was declared from; the compiler cannot check this.
        auto bind = [&](auto& call, const char* name) {
            call =
                reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            all = all && call != nullptr;
        };
        bind(c.threadsInit, "dbus_threads_init_default");
        bind(c.errorInit, "dbus_error_init");
        bind(c.errorFree, "dbus_error_free");
        bind(c.busGetPrivate, "dbus_bus_get_private");
        bind(c.openPrivate, "dbus_connection_open_private");
        bind(c.busRegister, "dbus_bus_register");
        bind(c.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect");
        bind(c.close, "dbus_connection_close");
        bind(c.unref, "dbus_connection_unref");
        bind(c.sendWithReplyAndBlock, "dbus_connection_send_with_reply_and_block");
        bind(c.newMethodCall, "dbus_message_new_method_call");
        bind(c.setAutoStart, "dbus_message_set_auto_start");
        bind(c.messageUnref, "dbus_message_unref");
        bind(c.iterInit, "dbus_message_iter_init");
        bind(c.iterInitAppend, "dbus_message_iter_init_append");
        bind(c.iterAppendBasic, "dbus_message_iter_append_basic");
        bind(c.iterArgType, "dbus_message_iter_get_arg_type");
        bind(c.iterGetBasic, "dbus_message_iter_get_basic");
        bind(c.iterRecurse, "dbus_message_iter_recurse");
        bind(c.iterNext, "dbus_message_iter_next");
        // Sessions may be open on several threads at once.
        if (!all || !c.threadsInit()) return nullptr;
        return &c;
    }();
    return calls;
}

// A failure the library reports, freed with the object.
class BusError {
  public:
    // The library requires an error to be initialised before it is passed to a call. The calls
    // table is held by reference, which works because busCalls() keeps it for the life of the
    // process.
    explicit BusError(const BusCalls& calls) : calls_(calls) { calls_.errorInit(&error_); }
    ~BusError() { calls_.errorFree(&error_); }
    // A copy would hold the same strings, and both destructors would free them.
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    DBusError* get() { return &error_; }
    // The view points into the error, so it must not outlive this object or a later call that
    // fills the error again. It is empty when no error is set.
    std::string_view name() const { return error_.name != nullptr ? error_.name : ""; }

  private:
    const BusCalls& calls_;
    DBusError error_;
};

// Gives a private connection that the caller owns and must close and then unref, or null when
// there is no bus. An empty systemBus means no bus at all, kMachineSystemBus the machine's own,
// and other text is taken as a D-Bus address.
DBusConnection* connect(const LinuxRoots& roots) {
    if (roots.systemBus.empty()) return nullptr;
    if (roots.systemBus == LinuxRoots::kMachineSystemBus) {
        // Without a bus socket there is nothing to connect to; connecting would only fail.
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        if ((address == nullptr || *address == '\0') &&
            !pathExists(roots.run + "/dbus/system_bus_socket")) {
            return nullptr;
        }
    }
    const BusCalls* bus = busCalls();
    if (bus == nullptr) return nullptr;
    BusError error(*bus);
    DBusConnection* connection = nullptr;
    if (roots.systemBus == LinuxRoots::kMachineSystemBus) {
        // A private connection is not shared with other users of libdbus in the process, so
        // closing it cannot cut them off.
        connection = bus->busGetPrivate(DBUS_BUS_SYSTEM, error.get());
        // Connections from the bus getters end the process when the bus goes away unless this is
        // switched off.
        if (connection != nullptr) bus->setExitOnDisconnect(connection, FALSE);
    } else {
        connection = bus->openPrivate(roots.systemBus.c_str(), error.get());
        if (connection != nullptr) {
            bus->setExitOnDisconnect(connection, FALSE);
            // A connection opened by address has not yet said hello to the bus; the bus accepts
            // method calls only after this registration. The getter used above registers by
            // itself.
            if (!bus->busRegister(connection, error.get())) {
                // A private connection must be closed before its last reference is dropped, so the
                // order of these two calls matters.
                bus->close(connection);
                bus->unref(connection);
                connection = nullptr;
            }
        }
    }
    return connection;
}

// The text of a basic value; nullopt for a container.
std::optional<std::string> basicText(const BusCalls& bus, DBusMessageIter& at) {
    DBusBasicValue value{};
    const int type = bus.iterArgType(&at);
    switch (type) {
        case DBUS_TYPE_STRING:
        case DBUS_TYPE_OBJECT_PATH:
        case DBUS_TYPE_SIGNATURE:
            bus.iterGetBasic(&at, &value.str);
            return std::string(value.str != nullptr ? value.str : "");
        case DBUS_TYPE_BOOLEAN:
            bus.iterGetBasic(&at, &value.bool_val);
            return std::string(value.bool_val ? "true" : "false");
        case DBUS_TYPE_BYTE:
            bus.iterGetBasic(&at, &value.byt);
            return std::to_string(value.byt);
        case DBUS_TYPE_INT16:
            bus.iterGetBasic(&at, &value.i16);
            return std::to_string(value.i16);
        case DBUS_TYPE_UINT16:
            bus.iterGetBasic(&at, &value.u16);
            return std::to_string(value.u16);
        case DBUS_TYPE_INT32:
            bus.iterGetBasic(&at, &value.i32);
            return std::to_string(value.i32);
        case DBUS_TYPE_UINT32:
            bus.iterGetBasic(&at, &value.u32);
            return std::to_string(value.u32);
        case DBUS_TYPE_INT64:
            bus.iterGetBasic(&at, &value.i64);
            return std::to_string(value.i64);
        case DBUS_TYPE_UINT64:
            bus.iterGetBasic(&at, &value.u64);
            return std::to_string(value.u64);
        case DBUS_TYPE_DOUBLE:
            bus.iterGetBasic(&at, &value.dbl);
            // to_string() writes six decimals, so 1.5 becomes "1.500000".
            return std::to_string(value.dbl);
        default:
            return std::nullopt;
    }
}

// Whether the text is UTF-8, as every text the library sends must be (it ends the
// process on one that is not).
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte's high bits give the length of the sequence: 0xE3 >> 4 is 14, so three
        // bytes. A continuation byte in this place, such as 0x80, matches no pattern and gives 0.
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3
                                                  : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        const auto next = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) ||
            (c == 0xF0 && next < 0x90) || (c == 0xF4 && next > 0x8F))
            return false;  // overlong forms, surrogates, past U+10FFFF
        // A zero byte is valid UTF-8, but the arguments are sent as C strings and would be cut
        // short there.
        if (c == 0) return false;
        i += length;
    }
    return true;
}

// A variant's content, however deep.
DBusMessageIter unwrapped(const BusCalls& bus, DBusMessageIter at) {
    // Works on its own copy of the iterator, so the caller's position does not move.
    while (bus.iterArgType(&at) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        bus.iterRecurse(&at, &inner);
        at = inner;
    }
    return at;
}

// Sorts a value into one of three shapes: a basic value goes to text (and truth), the entries of a
// dictionary to fields, the items of another array to texts. An empty array leaves all of them
// empty, and a container that is not an array, such as a struct, gives empty text.
BusValue readValue(const BusCalls& bus, DBusMessageIter at) {
    at = unwrapped(bus, at);
    BusValue value;
    if (bus.iterArgType(&at) != DBUS_TYPE_ARRAY) {
        value.text = basicText(bus, at).value_or(std::string());
        // The type is checked as well, so the string "true" does not count as a truth.
        value.truth = bus.iterArgType(&at) == DBUS_TYPE_BOOLEAN && value.text == "true";
        return value;
    }
    DBusMessageIter element;
    bus.iterRecurse(&at, &element);
    for (; bus.iterArgType(&element) != DBUS_TYPE_INVALID; bus.iterNext(&element)) {
        if (bus.iterArgType(&element) == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter entry;
            bus.iterRecurse(&element, &entry);
            const auto key = basicText(bus, entry);
            // The first iterNext() moves from the key to its value. Skipping an entry is harmless
            // to the walk, since entry is an iterator of its own and the loop still advances
            // element.
            if (!key || !bus.iterNext(&entry)) continue;
            DBusMessageIter field = unwrapped(bus, entry);
            // A value that is itself a container keeps its key with empty text, so the key's
            // presence can still be seen.
            value.fields[*key] = basicText(bus, field).value_or(std::string());
        } else {
            DBusMessageIter item = unwrapped(bus, element);
            // Containers inside an array are dropped, so positions in texts may differ from those
            // in the array.
            if (auto text = basicText(bus, item)) value.texts.push_back(std::move(*text));
        }
    }
    return value;
}
}  // namespace

// The deadline is set once, so all calls of the session draw on the same budget. The steady clock
// keeps changes of the system time out of it.
BusSession::BusSession(const LinuxRoots& roots, std::chrono::milliseconds budget)
    : connection_(connect(roots)), deadline_(std::chrono::steady_clock::now() + budget) {}

BusSession::~BusSession() {
    if (connection_ == nullptr) return;
    // Needs no null check: a connection exists only if busCalls() succeeded, and its result never
    // changes.
    const BusCalls* bus = busCalls();
    bus->close(connection_);
    bus->unref(connection_);
}

// Asks the bus itself who owns the name, so the service is neither contacted nor started. False
// also covers a call that failed.
bool BusSession::running(const std::string& service) {
    const auto answer = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", {service});
    return answer && answer->truth;
}

std::optional<BusValue> BusSession::call(const std::string& service, const std::string& path,
                                         const std::string& interface, const std::string& method,
                                         const std::vector<std::string>& arguments) {
    // Once gaveUp_ is set, every later call returns at once, so a silent bus costs the caller one
    // wait and not one per question.
    if (connection_ == nullptr || gaveUp_) return std::nullopt;
    // The cast drops fractions, so less than one millisecond left counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        gaveUp_ = true;
        return std::nullopt;
    }
    const BusCalls& bus = *busCalls();
    // The library aborts the process on a name or path that is not valid D-Bus: those
    // are never sent.
    if (service.empty() || path.empty() || path.front() != '/' || interface.empty() ||
        method.empty())
        return std::nullopt;
    // Checked before the message is created, so this return has nothing to free.
    for (const std::string& argument : arguments)
        if (!isUtf8(argument)) return std::nullopt;
    DBusMessage* message = bus.newMethodCall(service.c_str(), path.c_str(), interface.c_str(),
                                             method.c_str());
    if (message == nullptr) return std::nullopt;
    // Never start a system service just to read from it.
    bus.setAutoStart(message, FALSE);
    DBusMessageIter append;
    bus.iterInitAppend(message, &append);
    for (const std::string& argument : arguments) {
        // The library wants the address of the char pointer, not the pointer itself, and copies
        // the text into the message.
        const char* text = argument.c_str();
        bus.iterAppendBasic(&append, DBUS_TYPE_STRING, &text);
    }
    // The shorter time wins: with 1000 ms left the limit is 400, with 150 ms left it is 150. It is
    // at least 1 here, and so never a negative value, which libdbus takes as its default timeout.
    const int limit = static_cast<int>(std::min(left, kCallLimit).count());
    BusError error(bus);
    DBusMessage* reply = bus.sendWithReplyAndBlock(connection_, message, limit, error.get());
    // Sending does not take over our reference, so it is dropped here whether or not a reply came.
    bus.messageUnref(message);
    if (reply == nullptr) {
        // An error answer from the service also arrives as a null reply. Errors other than these
        // three, such as an unknown property, fail this call alone and leave the session usable.
        const std::string_view name = error.name();
        if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT ||
            name == DBUS_ERROR_DISCONNECTED) {
            gaveUp_ = true;  // a silent service stays silent: ask it nothing more
        }
        return std::nullopt;
    }
    std::optional<BusValue> value;
    DBusMessageIter at;
    // iterInit() is false for a reply without arguments, so such a reply gives nullopt, as a
    // failed call does.
    if (bus.iterInit(reply, &at)) value = readValue(bus, at);
    bus.messageUnref(reply);
    return value;
}

std::optional<BusValue> BusSession::property(const std::string& service, const std::string& path,
                                             const std::string& interface,
                                             const std::string& name) {
    // Get answers with a variant, which readValue() unwraps, so the caller sees the property's
    // plain value.
    return call(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
}

}  // namespace tansaku::probes::linuxfs
