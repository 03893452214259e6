// SPDX-License-Identifier: MIT
#pragma once
// Whether a file the caller names (a CA file) can be opened for reading now, checked
// before any connection. One implementation per platform: readable_file_qt.cpp (Linux,
// through Qt Core, which the job runs on there), readable_file_win32.cpp.

#include <string>

namespace hikyaku {

bool CanReadFile(const std::u16string& path);

}  // namespace hikyaku
