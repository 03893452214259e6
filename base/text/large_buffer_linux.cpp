// SPDX-License-Identifier: MIT
#include <sys/mman.h>

#include <cstdint>

#include "base/text/large_buffer.h"

namespace hikyaku {

void adviseLargeBuffer(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHugePage) return;
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    auto end = begin + bytes;
    // Start rounds up and end rounds down to 2 MiB, so the advice covers only whole pages inside
    // the buffer.
    begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    end &= ~(kHugePage - 1);
    // The result is ignored because a refusal leaves the memory usable.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace hikyaku
