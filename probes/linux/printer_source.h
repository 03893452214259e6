#pragma once
// The default printer on Linux: the CUPS default destination (lpoptions, $PRINTER or the
// server's default), as "name" or "name/instance". Without a default, or without a CUPS
// server to ask, there is no name and the error says why.

#include <optional>
#include <string>

namespace tansaku::probes::linuxfs {

struct PrinterFacts {
    std::optional<std::string> name;  // UTF-8
    std::string error;                // UTF-8, Japanese
};

PrinterFacts readDefaultPrinter();

}  // namespace tansaku::probes::linuxfs
