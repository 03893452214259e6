// SPDX-License-Identifier: MIT
#pragma once
// The default printer on Linux, in the order the print system itself follows:
//   1. the user's local choice: $LPDEST, $PRINTER (not the placeholder "lp"), the
//      "Default" line of ~/.cups/lpoptions, then of <etc>/cups/lpoptions;
//   2. else the CUPS server's default destination (the server cupsServer() names), asked
//      with a connection time limit of 1.5 s and a short wait for the answer, so that a
//      server that accepts and never answers costs at most about 3 s (a server named by
//      host name is first looked up with a limit of 1 s).
// The client library (libcups.so.2) is loaded only when a print service may answer: when
// it is in the process already, when anything configures it ($CUPS_SERVER,
// $CUPS_SERVERROOT, $IPP_PORT, ~/.cups/client.conf, <etc>/cups/client.conf), when the
// local service's socket <run>/cups/cups.sock is there, or when something accepts on
// localhost's IPP port. Otherwise, as without the library, there is no print service.
// The name is "name" or "name/instance". Without a default there is no name and the error
// says why: no default set, no print service to connect to, or a service that did not
// answer in time (the service's failure, not "no default").

#include <functional>
#include <optional>
#include <string>

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

struct PrinterFacts {
    std::optional<std::string> name;  // UTF-8
    std::string error;                // UTF-8, Japanese
};

// The local choice alone (step 1), from the environment, $HOME and the roots.
std::optional<std::string> localDefaultPrinter(const LinuxRoots& roots);

// userName, asked only when the server is, names the requesting user to the print service,
// so that the client library does not look it up in the user database without a limit.
PrinterFacts readDefaultPrinter(const LinuxRoots& roots,
                                const std::function<std::string()>& userName = {});

inline constexpr const char* kNoDefaultPrinter = "既定のプリンタが設定されていません。";
inline constexpr const char* kNoPrintService = "印刷サービスに接続できません。";
inline constexpr const char* kPrintServiceSilent = "印刷サービスが応答しません。";

}  // namespace tansaku::probes::linuxfs
