// SPDX-License-Identifier: MIT
#include "probes/linux/printer_source.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "probes/linux/file_text.h"
#include "probes/linux/time_limit.h"

namespace tansaku::probes::linuxfs {

namespace {
constexpr int kLookupLimitMs = 1000;
constexpr int kConnectLimitMs = 1500;
// The client library waits a further second of its own before it looks at this limit.
constexpr double kAnswerLimitSeconds = 0.4;

// The printer of the first "Default name[/instance] [options]" line.
std::optional<std::string> lpoptionsDefault(const std::string& path) {
    const auto text = readFile(path, 1u << 20);
    if (!text) return std::nullopt;
    for (std::string_view line : splitLines(*text)) {
        line = trimSpace(line);
        if (!line.starts_with("Default ") && !line.starts_with("Default\t")) continue;
        std::string_view name = trimSpace(line.substr(7));
        name = name.substr(0, name.find_first_of(" \t"));
        if (!name.empty()) return std::string(name);
    }
    return std::nullopt;
}

// The print client library, loaded on the first question to the print service: the
// program's other faces (a report without a printer server, the window) do not map it and
// the libraries it brings (TLS, service discovery, Kerberos) at start.
struct CupsCalls {
    decltype(&::cupsSetUser) setUser;
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::httpAddrGetList) addrGetList;
    decltype(&::httpAddrFreeList) addrFreeList;
    decltype(&::httpConnect2) connect2;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpSetTimeout) setTimeout;
    decltype(&::cupsGetDefault2) getDefault2;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::httpClose) close;
};

// Null when the library or one of its calls is missing: then there is no print service.
const CupsCalls* cupsCalls() {
    static const CupsCalls* const calls = []() -> const CupsCalls* {
        // Never closed: the library keeps per-thread state of its own.
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static CupsCalls c;
        bool all = true;
        auto bind = [&](auto& call, const char* name) {
            call =
                reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            all = all && call != nullptr;
        };
        bind(c.setUser, "cupsSetUser");
        bind(c.server, "cupsServer");
        bind(c.port, "ippPort");
        bind(c.addrGetList, "httpAddrGetList");
        bind(c.addrFreeList, "httpAddrFreeList");
        bind(c.connect2, "httpConnect2");
        bind(c.encryption, "cupsEncryption");
        bind(c.setTimeout, "httpSetTimeout");
        bind(c.getDefault2, "cupsGetDefault2");
        bind(c.lastError, "cupsLastError");
        bind(c.lastErrorString, "cupsLastErrorString");
        bind(c.close, "httpClose");
        return all ? &c : nullptr;
    }();
    return calls;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether something accepts a connection on one of the addresses: a refusal, or an
// address this machine does not have, is no; anything else (a connection, a wait, another
// failure) may be a server.
bool anyAccepts(const addrinfo* addresses) {
    constexpr int kWaitMs = 200;
    for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            error = ETIMEDOUT;
            if (::poll(&p, 1, kWaitMs) == 1) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = EIO;
            }
        }
        ::close(fd);
        if (error != ECONNREFUSED && error != EADDRNOTAVAIL && error != ENETUNREACH &&
            error != EAFNOSUPPORT)
            return true;
    }
    return false;
}

// Whether the client library, loaded now, could reach a print service: answered without
// loading it (it maps TLS, service discovery and Kerberos), by the rule it follows itself.
// Anything configured (the environment, a client.conf) or the local service's socket is
// left to the library; otherwise its server is "localhost" on the IPP port, and when
// nothing there accepts, the library would find no print service either.
bool printServiceMayAnswer(const LinuxRoots& roots) {
    // Once in the process (loaded earlier, or by the host), the library is asked: its
    // settings may have been changed by its calls.
    if (void* loaded = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(loaded);
        return true;
    }
    for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT", "IPP_PORT"})
        if (isSet(name)) return true;
    if (isSet("HOME") && pathExists(std::string(std::getenv("HOME")) + "/.cups/client.conf"))
        return true;
    if (pathExists(roots.etc + "/cups/client.conf") || pathExists(roots.run + "/cups/cups.sock"))
        return true;
    int port = 631;
    {
        servent entry{};
        servent* found = nullptr;
        char buffer[1024];
        // The reentrant form: the probes may run on several threads.
        if (::getservbyname_r("ipp", "tcp", &entry, buffer, sizeof buffer, &found) == 0 &&
            found != nullptr)
            port = ntohs(static_cast<std::uint16_t>(found->s_port));
    }
    // The name is looked up with a limit, as the library's server is below.
    using Addresses = std::shared_ptr<addrinfo>;
    const Addresses addresses =
        runWithTimeLimit<Addresses>(
            [port]() -> Addresses {
                addrinfo hints{};
                hints.ai_family = AF_UNSPEC;
                hints.ai_socktype = SOCK_STREAM;
                hints.ai_flags = AI_NUMERICSERV;
                addrinfo* list = nullptr;
                if (::getaddrinfo("localhost", std::to_string(port).c_str(), &hints, &list) != 0)
                    return nullptr;
                return Addresses(list, ::freeaddrinfo);
            },
            std::chrono::milliseconds(kLookupLimitMs))
            .value_or(nullptr);
    return addresses && anyAccepts(addresses.get());
}

struct Watch {
    bool expired = false;
};

// Called when the server has been silent for the time limit: give up.
int giveUp(http_t*, void* data) {
    static_cast<Watch*>(data)->expired = true;
    return 0;
}
}  // namespace

std::optional<std::string> localDefaultPrinter(const LinuxRoots& roots) {
    const char* lpdest = std::getenv("LPDEST");
    if (lpdest != nullptr && *lpdest != '\0') return std::string(lpdest);
    // "lp" is the old System V placeholder, which the print system ignores as well.
    const char* printer = std::getenv("PRINTER");
    if (printer != nullptr && *printer != '\0' && std::string_view(printer) != "lp")
        return std::string(printer);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        if (auto name = lpoptionsDefault(std::string(home) + "/.cups/lpoptions")) return name;
    }
    return lpoptionsDefault(roots.etc + "/cups/lpoptions");
}

PrinterFacts readDefaultPrinter(const LinuxRoots& roots,
                                const std::function<std::string()>& userName) {
    PrinterFacts facts;
    if (auto local = localDefaultPrinter(roots)) {
        facts.name = std::move(local);
        return facts;
    }

    const CupsCalls* cups = printServiceMayAnswer(roots) ? cupsCalls() : nullptr;
    if (cups == nullptr) {
        facts.error = kNoPrintService;
        return facts;
    }
    if (userName) {
        if (const std::string user = userName(); !user.empty()) cups->setUser(user.c_str());
    }
    // A server named by its host name is looked up in DNS first, which the client library
    // does without a time limit: look it up here, with one.
    const std::string server = cups->server();
    const int port = cups->port();
    std::shared_ptr<http_addrlist_t> addresses;
    if (!server.empty() && server.front() != '/') {
        addresses =
            runWithTimeLimit<std::shared_ptr<http_addrlist_t>>(
                [cups, server, port] {
                    return std::shared_ptr<http_addrlist_t>(
                        cups->addrGetList(server.c_str(), AF_UNSPEC, std::to_string(port).c_str()),
                        [cups](http_addrlist_t* list) { cups->addrFreeList(list); });
                },
                std::chrono::milliseconds(kLookupLimitMs))
                .value_or(nullptr);
        if (!addresses) {
            facts.error = kNoPrintService;
            return facts;
        }
    }
    http_t* http = cups->connect2(server.c_str(), port, addresses.get(), AF_UNSPEC,
                                  cups->encryption(), 1, kConnectLimitMs, nullptr);
    if (http == nullptr) {
        facts.error = kNoPrintService;
        return facts;
    }
    Watch watch;
    cups->setTimeout(http, kAnswerLimitSeconds, giveUp, &watch);
    const char* name = cups->getDefault2(http);
    if (name != nullptr && *name != '\0') {
        facts.name = std::string(name);
    } else if (watch.expired) {
        facts.error = kPrintServiceSilent;
    } else {
        const ipp_status_t status = cups->lastError();
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            facts.error = kNoDefaultPrinter;
        } else {
            const char* reason = cups->lastErrorString();
            facts.error = std::string("印刷サービスから既定のプリンタを取得できません。") +
                          (reason != nullptr ? std::string(" (") + reason + ")" : std::string());
        }
    }
    cups->close(http);
    return facts;
}

}  // namespace tansaku::probes::linuxfs
