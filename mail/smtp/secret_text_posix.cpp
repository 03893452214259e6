// SPDX-License-Identifier: MIT
// Secret pages on Linux: an anonymous mapping of their own, left out of core dumps
// (MADV_DONTDUMP) and locked out of swap when the process may lock memory.

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "mail/smtp/secret_text.h"

namespace hikyaku {

void* AcquireSecretPages(std::size_t& bytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    bytes = (bytes + size - 1) / size * size;
    void* pages =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
    // Without this mark the secret must not be kept here at all.
    if (::madvise(pages, bytes, MADV_DONTDUMP) != 0) {
        ::munmap(pages, bytes);
        return nullptr;
    }
    // Not everyone may lock memory (RLIMIT_MEMLOCK): then the pages may reach swap, no more.
    [[maybe_unused]] const int locked = ::mlock(pages, bytes);
    return pages;
}

void ReleaseSecretPages(void* pages, std::size_t bytes) {
    ::explicit_bzero(pages, bytes);
    ::munlock(pages, bytes);
    ::munmap(pages, bytes);
}

}  // namespace hikyaku
