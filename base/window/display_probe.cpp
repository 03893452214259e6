// SPDX-License-Identifier: MIT
#include "base/window/display_probe.h"

#include <dlfcn.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace hikyaku {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Opens and closes a connection with `connect` / `closeConnection` from `library`, as
// the toolkit's plug-in will; false when the library or the display is not there.
template <typename Open, typename Close, typename Failed>
bool connects(const char* library, const char* open, const char* close, Open openCall,
              Close closeCall, Failed failed) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    void* openSymbol = ::dlsym(handle, open);
    void* closeSymbol = ::dlsym(handle, close);
    bool ok = false;
    if (openSymbol && closeSymbol) {
        void* connection = openCall(openSymbol);
        ok = connection && !failed(handle, connection);
        if (connection) closeCall(closeSymbol, connection);
    }
    ::dlclose(handle);
    return ok;
}

class HeldConnection;

// The one ReleaseProbedDisplay closes: the last check's, while it lives.
HeldConnection* lastHeld = nullptr;

// An X connection that answered, with the library that made it; closed once.
class HeldConnection {
  public:
    using Disconnect = void (*)(void*);
    HeldConnection(void* library, void* connection, Disconnect disconnect)
        : library_(library), connection_(connection), disconnect_(disconnect) {}
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    ~HeldConnection() {
        close();
        if (lastHeld == this) lastHeld = nullptr;
    }
    void close() {
        if (connection_) disconnect_(connection_);
        connection_ = nullptr;
        if (library_) ::dlclose(library_);
        library_ = nullptr;
    }

  private:
    void* library_;
    void* connection_;
    Disconnect disconnect_;
};

void dropHeld(void* held) { delete static_cast<HeldConnection*>(held); }

// The X display's connection, kept open, or null when it does not answer.
std::unique_ptr<HeldConnection> xDisplayOpens() {
    if (environment("DISPLAY").empty()) return nullptr;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    const auto disconnect =
        reinterpret_cast<HeldConnection::Disconnect>(::dlsym(library, "xcb_disconnect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    if (!connect || !disconnect || !hasError) {
        ::dlclose(library);
        return nullptr;
    }
    // xcb_connect never returns null: a failed connection is an error object, which is
    // freed the same way.
    void* connection = connect(nullptr, nullptr);
    auto held = std::make_unique<HeldConnection>(library, connection, disconnect);
    if (!connection || hasError(connection) != 0) return nullptr;
    return held;
}

bool waylandDisplayOpens() {
    if (environment("WAYLAND_DISPLAY").empty()) return false;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    return connects(
        "libwayland-client.so.0", "wl_display_connect", "wl_display_disconnect",
        [](void* f) { return reinterpret_cast<Connect>(f)(nullptr); },
        [](void* f, void* c) { reinterpret_cast<Disconnect>(f)(c); },
        [](void*, void*) { return false; });
}

// Whether Qt has a platform plug-in whose file name starts with `prefix`.
bool pluginInstalled(const char* prefix) {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QString::fromLatin1(prefix) + QStringLiteral("*")}, QDir::Files)
                .isEmpty();
}

// Whether the platform's display opens; a display named that did not answer, or whose
// plug-in is missing, is noted in `why`. An X connection that answered is kept in `held`.
bool opens(std::string_view platform, DisplayChoice& why, std::unique_ptr<HeldConnection>& held) {
    const auto attempt = [&](const char* variable, const char* plugin, auto connect) {
        const std::string named = environment(variable);
        if (named.empty()) return false;
        if (!pluginInstalled(plugin)) {
            why.withoutPlugin.emplace_back(platform.substr(0, platform.find(':')));
            return false;
        }
        if (connect()) return true;
        why.silent.push_back(std::string(variable) + "=" + named);
        return false;
    };
    if (platform == "xcb") {
        return attempt("DISPLAY", "libqxcb", [&held] {
            held = xDisplayOpens();
            return held != nullptr;
        });
    }
    if (platform.starts_with("wayland")) {
        return attempt("WAYLAND_DISPLAY", "libqwayland", waylandDisplayOpens);
    }
    return true;  // offscreen, minimal, vnc, eglfs...: nothing to open beforehand
}

}  // namespace

DisplayChoice ProbeDisplay() {
    DisplayChoice why;
    std::unique_ptr<HeldConnection> held;
    const auto usable = [&held](std::string platform) {
        DisplayChoice choice;
        choice.usable = true;
        choice.platform = std::move(platform);
        lastHeld = held.get();
        if (held) choice.connection = {held.release(), &dropHeld};
        return choice;
    };
    // A platform the user named: Qt tries the names of a ";"-separated list in order,
    // each with its options after ":".
    const std::string named = environment("QT_QPA_PLATFORM");
    if (!named.empty()) {
        std::size_t start = 0;
        while (start <= named.size()) {
            std::size_t end = named.find(';', start);
            if (end == std::string::npos) end = named.size();
            const std::string entry = named.substr(start, end - start);
            const std::string name = entry.substr(0, entry.find(':'));
            if (!name.empty() && opens(name, why, held)) return usable("");
            start = end + 1;
        }
        return why;
    }
    // Otherwise the platform is chosen here, so that Qt never picks one that fails.
    if (opens("xcb", why, held)) return usable("xcb");
    if (opens("wayland", why, held)) return usable("wayland");
    return why;
}

void ReleaseProbedDisplay() {
    if (lastHeld) lastHeld->close();
}

}  // namespace hikyaku
