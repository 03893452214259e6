// A build without a TLS library: no session can be made, so StartTlsAsync fails at once.

#include "mail/net/tls_session.h"

namespace hikyaku::tls {

std::unique_ptr<Session> createSession(int, const std::string&, const std::string&, int& error) {
    error = TlsSetupFailed;
    return nullptr;
}

}  // namespace hikyaku::tls
