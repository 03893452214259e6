// SPDX-License-Identifier: MIT
#include "mail/net/host_name_match.h"

#include <algorithm>

namespace hikyaku::tls {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view withoutTrailingDot(std::string_view name) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return name;
}

}  // namespace

bool HostNameMatches(std::string_view pattern, std::string_view host) {
    pattern = withoutTrailingDot(pattern);
    host = withoutTrailingDot(host);
    if (pattern.empty() || host.empty()) return false;
    // A NUL inside either could make two different names look alike.
    if (pattern.find('\0') != std::string_view::npos || host.find('\0') != std::string_view::npos)
        return false;
    if (pattern.substr(0, 2) != "*.") return sameText(pattern, host);
    const std::string_view rest = pattern.substr(1);  // ".example.jp"
    // At least two labels after the wildcard, and no other wildcard.
    if (rest.find('.', 1) == std::string_view::npos || rest.find('*') != std::string_view::npos)
        return false;
    const std::size_t firstDot = host.find('.');
    if (firstDot == 0 || firstDot == std::string_view::npos) return false;
    return sameText(host.substr(firstDot), rest);
}

}  // namespace hikyaku::tls
