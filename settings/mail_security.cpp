// SPDX-License-Identifier: MIT
#include "settings/mail_security.h"

#include "settings/settings_file.h"

namespace tansaku {

// Turns the security keys of the settings file into one fixed spelling each, and clears password
// text from memory. ReadMailSecurity runs the mode and the charset through their parsers, which
// fold known words to lower case, while unknown words stay, trimmed. It returns a fresh record and
// leaves MailSecurity untouched, so a caller has to assign the result. SecretText leaves its
// clearing to WipeText.
MailSecurityRecord MailSecurity;

namespace {

constexpr char16_t Section[] = u"Tansaku";

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

std::u16string trimmed(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::u16string lowerAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

}  // namespace

std::optional<SecurityMode> ParseSecurityMode(std::u16string_view text) {
    const std::u16string word = lowerAscii(trimmed(text));
    if (word.empty() || word == u"none") return SecurityMode::None;
    if (word == u"starttls") return SecurityMode::StartTls;
    if (word == u"tls") return SecurityMode::Tls;
    return std::nullopt;
}

std::u16string SecurityModeText(SecurityMode mode) {
    switch (mode) {
        case SecurityMode::StartTls:
            return u"starttls";
        case SecurityMode::Tls:
            return u"tls";
        case SecurityMode::None:
            break;
    }
    return u"none";
}

// Case is folded in a copy used just for comparing, so " EUC-JP" comes back as "EUC-JP", not in
// lower case.
std::u16string MailCharsetText(std::u16string_view text) {
    std::u16string word = trimmed(std::u16string(text));
    std::u16string lower = word;
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (lower.empty() || lower == u"iso-2022-jp") return u"iso-2022-jp";
    if (lower == u"utf-8") return u"utf-8";
    return word;
}

MailSecurityRecord ReadMailSecurity() {
    MailSecurityRecord record;
    const std::u16string security = ReadIniValue(Section, SmtpSecurityKey);
    if (auto mode = ParseSecurityMode(security)) {
        record.Security = SecurityModeText(*mode);
    } else {
        // An unknown mode such as "SSL " is kept as "SSL" rather than turned into "none".
        record.Security = trimmed(security);
    }
    record.UserName = trimmed(ReadIniValue(Section, SmtpUserKey));
    record.CAFile = trimmed(ReadIniValue(Section, SmtpCAFileKey));
    const std::u16string charset = trimmed(ReadIniValue(Section, MailCharsetKey));
    record.Charset = MailCharsetText(charset);
    return record;
}

void WipeText(std::u16string& text) {
    // Writing through volatile keeps these stores from being dropped as dead. They must come
    // before clear(), after which size() is 0.
    volatile char16_t* units = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) units[i] = 0;
    text.clear();
}

void SecretText::wipe() { WipeText(text_); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    // Without this test, assigning an object to itself would wipe its own password.
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.wipe();
    }
    return *this;
}

}  // namespace tansaku
