#include "probes/linux/printer_source.h"

#include <cups/cups.h>

namespace tansaku::probes::linuxfs {

PrinterFacts readDefaultPrinter() {
    PrinterFacts facts;
    // Asking for the default by name avoids browsing the network for every printer.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest == nullptr || dest->name == nullptr) {
        const ipp_status_t status = cupsLastError();
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            facts.error = "既定のプリンタが設定されていません。";
        } else {
            const char* reason = cupsLastErrorString();
            facts.error = std::string("印刷サービスから既定のプリンタを取得できません。") +
                          (reason != nullptr ? std::string(" (") + reason + ")" : std::string());
        }
        if (dest != nullptr) cupsFreeDests(1, dest);
        return facts;
    }
    std::string name = dest->name;
    if (dest->instance != nullptr && *dest->instance != '\0')
        name += std::string("/") + dest->instance;
    cupsFreeDests(1, dest);
    facts.name = std::move(name);
    return facts;
}

}  // namespace tansaku::probes::linuxfs
