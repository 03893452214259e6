#pragma once
// The options a caller may set beside the twelve texts: how the connection is secured
// and who logs in. All empty means the plain conversation (HELO, no TLS, no login, no
// QUIT), byte for byte.

#include <cstddef>
#include <optional>
#include <string>

#include "secret_text.h"  // beside this file, in the sources and once installed

namespace hikyaku {

enum class SecurityMode { None, StartTls, Tls };

struct SendOptions {
    std::u16string Security;  // "none" (or empty), "starttls", "tls"
    std::u16string UserName;  // login name; empty for no login
    SecretText Password;      // never shown, never read back, never in a core dump
    std::u16string CAFile;    // an extra certificate authority file (PEM) beside the system's

    // Whether any option asks for more than the plain conversation.
    bool extended() const {
        return !UserName.empty() || !Password.empty() || !CAFile.empty() ||
               ReadSecurity(Security).value_or(SecurityMode::None) != SecurityMode::None;
    }

    // "none", "starttls" or "tls" exactly (an empty text is "none"); nothing else.
    static std::optional<SecurityMode> ReadSecurity(const std::u16string& text) {
        if (text.empty() || text == u"none") return SecurityMode::None;
        if (text == u"starttls") return SecurityMode::StartTls;
        if (text == u"tls") return SecurityMode::Tls;
        return std::nullopt;
    }
};

// Why the options cannot be used, before any connection (empty when they can): an
// unknown Security value; a login without TLS (the password would cross in plain text);
// a NUL in the login name or password (the login could not carry it); a CAFile that
// cannot be read.
std::u16string CheckOptions(const SendOptions& options);

// Overwrites the text's characters (its whole buffer: an earlier, longer value may have
// left its tail there) before letting it go, so that a secret does not stay behind in
// freed memory. Written through a volatile pointer, so that the compiler keeps the stores
// (this header is installed, so it leans on no platform call).
inline void WipeText(std::u16string& text) {
    volatile char16_t* characters = text.data();
    for (std::size_t i = 0; i < text.capacity(); ++i) characters[i] = u'\0';
    text.clear();
    text.shrink_to_fit();
}

}  // namespace hikyaku
