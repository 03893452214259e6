// SPDX-License-Identifier: MIT
#pragma once
// The recipients of a ";"-separated list (SmtpTo), by one rule for all who read it: the
// request's check, the To header and the RCPT TO commands.
//
//   NextRecipient  the next address of the list, without the spaces around it
//   TrimSpaces     a text without the spaces (U+0020) at its ends

#include <cstddef>
#include <string_view>

namespace hikyaku {

// The next recipient of a ";"-separated list, from `offset` on: the address with its
// surrounding spaces removed. `offset` moves past it (and its ";"); `last` tells whether
// it was the last one (no ";" after it). Each call looks only at its own address, so
// walking a list of any length is linear. An empty list, or an empty entry between two
// ";", gives an empty address.
std::u16string_view NextRecipient(std::u16string_view list, std::size_t& offset, bool& last);

// A text with its surrounding spaces (U+0020 only) removed.
std::u16string_view TrimSpaces(std::u16string_view text);

}  // namespace hikyaku
