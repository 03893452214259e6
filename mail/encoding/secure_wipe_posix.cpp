// SPDX-License-Identifier: MIT
#include <string.h>

#include "mail/encoding/secure_wipe.h"

namespace hikyaku {

// Zeros the bytes with explicit_bzero; a null pointer or zero count does nothing.
void SecureWipe(void* bytes, std::size_t count) {
    if (bytes && count > 0) ::explicit_bzero(bytes, count);
}

}  // namespace hikyaku
