// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "mail/encoding/secure_wipe.h"

namespace hikyaku {

// Zeros the bytes with SecureZeroMemory; a null pointer or zero count does nothing.
void SecureWipe(void* bytes, std::size_t count) {
    if (bytes && count > 0) ::SecureZeroMemory(bytes, count);
}

}  // namespace hikyaku
