// SPDX-License-Identifier: MIT
#include "mail/smtp/recipient_list.h"

namespace hikyaku {

// Cuts one address per call off the list, while the caller keeps `offset` between calls: "a; b"
// gives "a" with offset 2, then "b" with offset 4 and `last` true.
std::u16string_view NextRecipient(std::u16string_view list, std::size_t& offset, bool& last) {
    // substr would throw for a start past the end.
    if (offset > list.size()) offset = list.size();
    const std::size_t semicolon = list.find(u';', offset);
    last = semicolon == std::u16string_view::npos;
    const std::size_t end = last ? list.size() : semicolon;
    const std::u16string_view address = TrimSpaces(list.substr(offset, end - offset));
    offset = last ? list.size() : semicolon + 1;
    return address;
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

}  // namespace hikyaku
