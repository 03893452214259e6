// SPDX-License-Identifier: MIT
#pragma once
// The secure-mail settings beside the five mail settings: how the connection to the
// server is protected and who logs in. They live in the same [Tansaku] section of the
// settings file; a file without them gives the plain conversation (no TLS, no login).
//
//   MailSecurityRecord   the two keys as held in memory
//   MailSecurity         the program-wide record (start-up reads it, the dialog saves it)
//   SecurityMode         none, starttls, tls
//   ReadMailSecurity     both keys from the settings file
//   SecretText           a password held for one send, wiped when it goes
//
// The password itself is never a key of the file: it lives in the desktop's secret
// store (secret_store.h) or is asked for at the send.

#include <optional>
#include <string>
#include <string_view>

namespace tansaku {

inline constexpr char16_t SmtpSecurityKey[] = u"SmtpSecurity";
inline constexpr char16_t SmtpUserKey[] = u"SmtpUser";
inline constexpr char16_t SmtpCAFileKey[] = u"SmtpCAFile";
// The form of the mail: "iso-2022-jp" (a missing key) or "utf-8".
inline constexpr char16_t MailCharsetKey[] = u"MailCharset";

enum class SecurityMode { None, StartTls, Tls };

struct MailSecurityRecord {
    // As the component takes it: "none", "starttls", "tls", or an unknown text kept as
    // the file has it (trimmed), so that a typing error fails the send instead of
    // quietly sending in the clear.
    std::u16string Security = u"none";
    std::u16string UserName;  // empty: no login
    std::u16string CAFile;    // an extra certificate authority file; empty: the system's only
    // "iso-2022-jp", "utf-8", or an unknown text kept as the file has it (trimmed), which
    // the component refuses before sending anything.
    std::u16string Charset = u"iso-2022-jp";
};

extern MailSecurityRecord MailSecurity;

// "none", "starttls", "tls" whatever their case and surrounding blanks; an empty text is
// "none". Anything else: empty.
std::optional<SecurityMode> ParseSecurityMode(std::u16string_view text);
std::u16string SecurityModeText(SecurityMode mode);

// "iso-2022-jp" or "utf-8" for those names whatever their case and surrounding blanks (an
// empty text is "iso-2022-jp"); any other text as it is, without its surrounding blanks.
std::u16string MailCharsetText(std::u16string_view text);

// The keys SmtpSecurity, SmtpUser, SmtpCAFile and MailCharset of [Tansaku] in the file named by
// IniFilePath; a missing key is the plain default.
MailSecurityRecord ReadMailSecurity();

// A password for the time it is needed. The destructor (and wipe()) overwrites the
// characters before the memory is given back.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::u16string text) : text_(std::move(text)) {}
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
    SecretText& operator=(SecretText&& other) noexcept;

    const std::u16string& text() const { return text_; }
    std::u16string& text() { return text_; }
    bool empty() const { return text_.empty(); }
    void wipe();

  private:
    std::u16string text_;
};

// Overwrites a text's characters in a way the compiler keeps.
void WipeText(std::u16string& text);

}  // namespace tansaku
