// SPDX-License-Identifier: MIT
#include "probes/linux/printer_source.h"

#include <cups/cups.h>
#include <dlfcn.h>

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

    const CupsCalls* cups = cupsCalls();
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
