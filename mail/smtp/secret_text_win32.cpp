// SPDX-License-Identifier: MIT
// Secret pages on Windows: a committed region of their own, locked in memory where the
// working set allows (so not written to the page file). Windows has no per-page mark for
// crash dumps; the region is at least apart from the heap that dumps usually hold.

#include <windows.h>

#include "mail/smtp/secret_text.h"

namespace hikyaku {

void* AcquireSecretPages(std::size_t& bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t size = info.dwPageSize > 0 ? info.dwPageSize : 4096;
    bytes = (bytes + size - 1) / size * size;
    void* pages = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages) return nullptr;
    VirtualLock(pages, bytes);
    return pages;
}

void ReleaseSecretPages(void* pages, std::size_t bytes) {
    SecureZeroMemory(pages, bytes);
    VirtualUnlock(pages, bytes);
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace hikyaku
