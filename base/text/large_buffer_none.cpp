// SPDX-License-Identifier: MIT
#include "base/text/large_buffer.h"

namespace hikyaku {

void adviseLargeBuffer(void*, std::size_t) {}

}  // namespace hikyaku
