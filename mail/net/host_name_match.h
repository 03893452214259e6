// SPDX-License-Identifier: MIT
#pragma once
// Whether a DNS name of a certificate (its subjectAltName dNSName) names a host, by the
// rules of RFC 9525: letters compared without regard to case, one trailing dot ignored,
// and a wildcard only as the whole left-most label ("*.example.jp"), standing for exactly
// one label and never for a top-level name alone ("*.jp" names nothing). For the TLS
// backends that leave the name check to us (Schannel); OpenSSL applies the same rules.

#include <string_view>

namespace hikyaku::tls {

bool HostNameMatches(std::string_view pattern, std::string_view host);

}  // namespace hikyaku::tls
