// SPDX-License-Identifier: MIT
#pragma once
// A hint for the large results of the encoders (a 100 MiB attachment is a 280 MB text):
// asks the system to back a freshly reserved, not yet written buffer with large memory
// pages, which makes its first filling several times faster. Does nothing for small
// buffers or where the system has no such hint.

#include <cstddef>

namespace hikyaku {

void adviseLargeBuffer(void* data, std::size_t bytes);

// s.reserve(n), with the hint for the part of the new buffer not yet written.
template <typename String>
void reserveLarge(String& s, std::size_t n) {
    if (n <= s.capacity()) return;
    s.reserve(n);
    adviseLargeBuffer(s.data() + s.size(),
                      (s.capacity() - s.size()) * sizeof(typename String::value_type));
}

}  // namespace hikyaku
