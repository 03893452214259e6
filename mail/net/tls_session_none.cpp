// SPDX-License-Identifier: MIT
// A build without a TLS library: no session can be made, so StartTlsAsync fails at once.

#include "mail/net/tls_session.h"

namespace hikyaku::tls {

std::unique_ptr<Session> createSession(int, const std::string&, const std::string&, int& error) {
    error = TlsSetupFailed;
    return nullptr;
}

// Nothing reads the file: the secure connection fails at its start whatever it holds.
std::u16string CheckCaFile(const std::string&) { return {}; }

}  // namespace hikyaku::tls
