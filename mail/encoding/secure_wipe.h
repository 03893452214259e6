// SPDX-License-Identifier: MIT
#pragma once
// Overwrites memory that held a secret (a password, a login line) with zeros, in a way the
// compiler may not leave out. One implementation per platform: secure_wipe_posix.cpp,
// secure_wipe_win32.cpp.

#include <cstddef>

namespace hikyaku {

void SecureWipe(void* bytes, std::size_t count);

}  // namespace hikyaku
