// SPDX-License-Identifier: MIT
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

// The form of the message: the classic Japanese one (ISO-2022-JP, the default) or UTF-8.
enum class MessageCharset { Iso2022Jp, Utf8 };

struct SendOptions {
    std::u16string Security;  // "none" (or empty), "starttls", "tls"
    std::u16string UserName;  // login name; empty for no login
    SecretText Password;      // never shown, never read back, never in a core dump
    std::u16string CAFile;    // an extra certificate authority file (PEM) beside the system's
    std::u16string Charset;   // "iso-2022-jp" (or empty) or "utf-8"

    // Whether any option asks for more than the plain conversation. The UTF-8 form asks
    // for EHLO, to learn whether the server takes 8-bit text.
    bool extended() const {
        return !UserName.empty() || !Password.empty() || !CAFile.empty() ||
               ReadSecurity(Security).value_or(SecurityMode::None) != SecurityMode::None ||
               ReadCharset(Charset).value_or(MessageCharset::Iso2022Jp) == MessageCharset::Utf8;
    }

    // "none", "starttls" or "tls" exactly (an empty text is "none"); nothing else.
    static std::optional<SecurityMode> ReadSecurity(const std::u16string& text) {
        if (text.empty() || text == u"none") return SecurityMode::None;
        if (text == u"starttls") return SecurityMode::StartTls;
        if (text == u"tls") return SecurityMode::Tls;
        return std::nullopt;
    }

    // "iso-2022-jp" or "utf-8", without regard to case (an empty text is "iso-2022-jp").
    static std::optional<MessageCharset> ReadCharset(const std::u16string& text) {
        std::u16string word = text;
        for (char16_t& c : word)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (word.empty() || word == u"iso-2022-jp") return MessageCharset::Iso2022Jp;
        if (word == u"utf-8") return MessageCharset::Utf8;
        return std::nullopt;
    }
};

// Why the options cannot be used, before any connection (empty when they can): an
// unknown Security or Charset value; a login without TLS (the password would cross in plain text);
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
