// SPDX-License-Identifier: MIT
#include "mail/smtp/compose_message_stamp.h"

#include <cstdio>
#include <random>

#include "mail/smtp/stamp_clock.h"

namespace hikyaku {
namespace {

// Makes the Date and Message-ID texts of a message from one clock reading, the sender address and
// random numbers. CurrentMessageStamp is the entry point: it asks the function held in source()
// when one is set, and otherwise NewMessageStamp. That one formats the local time and joins a
// unique left part to a domain that has passed isDotAtom.
std::u16string ascii(std::string_view s) { return {s.begin(), s.end()}; }

bool isAtext(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"!#$%&'*+-/=?^_`{|}~").find(c) != std::u16string_view::npos;
}

// RFC 5322 dot-atom-text: atext runs joined by single dots.
bool isDotAtom(std::u16string_view s) {
    if (s.empty() || s.front() == u'.' || s.back() == u'.') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'.') {
            // Reading one past i stays in range because a final dot was refused above; "a..b"
            // stops here at i = 1.
            if (s[i + 1] == u'.') return false;
        } else if (!isAtext(s[i])) {
            return false;
        }
    }
    return true;
}

MessageStampSource& source() {
    static MessageStampSource s;
    return s;
}

}  // namespace

std::u16string FormatMailDate(const std::tm& t, long offsetSeconds) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The sign is printed separately, so the division works on the magnitude: -12600 gives 210
    // minutes, written "-0330".
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    char text[64];
    // The double remainder keeps both name indexes inside their tables even for negative fields: a
    // tm_wday of -1 gives 6, "Sat".
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[(t.tm_wday % 7 + 7) % 7], t.tm_mday, months[(t.tm_mon % 12 + 12) % 12],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, offsetSeconds < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return ascii(text);
}

std::u16string MessageIdDomain(std::u16string_view sender, std::string_view hostName) {
    const std::size_t at = sender.rfind(u'@');
    // A sender ending in "@" yields an empty domain, which isDotAtom refuses, so the host name is
    // tried next.
    if (at != std::u16string_view::npos && isDotAtom(sender.substr(at + 1)))
        return std::u16string(sender.substr(at + 1));
    const std::u16string host = ascii(hostName);
    if (isDotAtom(host)) return host;
    return u"localhost";
}

MessageStamp NewMessageStamp(std::u16string_view sender) {
    const StampClock clock = ReadStampClock();
    const std::tm& utc = clock.utc;

    std::random_device random;
    char unique[64];
    // The text takes 39 characters with a four-digit year: 14 digits, a dot and 24 hex digits.
    std::snprintf(unique, sizeof unique, "%04d%02d%02d%02d%02d%02d.%08x%08x%08x",
                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, random(), random(), random());

    MessageStamp stamp;
    stamp.Date = FormatMailDate(clock.local, clock.offsetSeconds);
    stamp.MessageId = u"<" + ascii(unique) + u"@" + MessageIdDomain(sender, clock.hostName) + u">";
    return stamp;
}

void SetMessageStampSource(MessageStampSource s) { source() = std::move(s); }

MessageStamp CurrentMessageStamp(std::u16string_view sender) {
    // An empty std::function throws when called, hence the test first.
    return source() ? source()(sender) : NewMessageStamp(sender);
}

}  // namespace hikyaku
