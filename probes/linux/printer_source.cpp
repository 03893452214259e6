#include "probes/linux/printer_source.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <memory>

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

    if (userName) {
        if (const std::string user = userName(); !user.empty()) cupsSetUser(user.c_str());
    }
    // A server named by its host name is looked up in DNS first, which the client library
    // does without a time limit: look it up here, with one.
    const std::string server = cupsServer();
    const int port = ippPort();
    std::shared_ptr<http_addrlist_t> addresses;
    if (!server.empty() && server.front() != '/') {
        addresses =
            runWithTimeLimit<std::shared_ptr<http_addrlist_t>>(
                [server, port] {
                    return std::shared_ptr<http_addrlist_t>(
                        httpAddrGetList(server.c_str(), AF_UNSPEC, std::to_string(port).c_str()),
                        [](http_addrlist_t* list) { httpAddrFreeList(list); });
                },
                std::chrono::milliseconds(kLookupLimitMs))
                .value_or(nullptr);
        if (!addresses) {
            facts.error = kNoPrintService;
            return facts;
        }
    }
    http_t* http = httpConnect2(server.c_str(), port, addresses.get(), AF_UNSPEC, cupsEncryption(),
                                1, kConnectLimitMs, nullptr);
    if (http == nullptr) {
        facts.error = kNoPrintService;
        return facts;
    }
    Watch watch;
    httpSetTimeout(http, kAnswerLimitSeconds, giveUp, &watch);
    const char* name = cupsGetDefault2(http);
    if (name != nullptr && *name != '\0') {
        facts.name = std::string(name);
    } else if (watch.expired) {
        facts.error = kPrintServiceSilent;
    } else {
        const ipp_status_t status = cupsLastError();
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            facts.error = kNoDefaultPrinter;
        } else {
            const char* reason = cupsLastErrorString();
            facts.error = std::string("印刷サービスから既定のプリンタを取得できません。") +
                          (reason != nullptr ? std::string(" (") + reason + ")" : std::string());
        }
    }
    httpClose(http);
    return facts;
}

}  // namespace tansaku::probes::linuxfs
