// SPDX-License-Identifier: MIT
#pragma once
// The two header lines that make each message unique: its date and its identifier.
//
//   FormatMailDate     a moment in RFC 5322 form at a given offset
//   MessageIdDomain    the part after "@" of a Message-ID for a sender address
//   NewMessageStamp    now, at the local offset, with a fresh random identifier
//   SetMessageStampSource  the stamps of the next messages (tests)

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace hikyaku {

struct MessageStamp {
    std::u16string Date;       // "Fri, 18 Dec 2026 17:49:08 +0900"
    std::u16string MessageId;  // "<20261218084908.4f0c...@example.jp>"
};

// `local` is the broken-down local time, `offsetSeconds` its distance east of UTC. Day
// and month names are the English ones of the format, whatever the locale.
std::u16string FormatMailDate(const std::tm& local, long offsetSeconds);

// The sender's domain (the text after its last "@") when it is a dot-atom; otherwise the
// local host name when that is one; otherwise "localhost". `hostName` stands for the
// machine's name so that tests can choose it.
std::u16string MessageIdDomain(std::u16string_view sender, std::string_view hostName);

// The stamp of a message composed now for `sender`: the local time and offset, and an
// identifier of the UTC time and 96 random bits at MessageIdDomain.
MessageStamp NewMessageStamp(std::u16string_view sender);

// Makes the following compositions take their stamps from `source` (tests that compare
// two compositions of one request); an empty function restores NewMessageStamp.
using MessageStampSource = std::function<MessageStamp(std::u16string_view sender)>;
void SetMessageStampSource(MessageStampSource source);
MessageStamp CurrentMessageStamp(std::u16string_view sender);

}  // namespace hikyaku
