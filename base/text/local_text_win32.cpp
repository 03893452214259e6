// SPDX-License-Identifier: MIT
// Windows: the narrow text of the C library and the system is in the ANSI code page; a
// path is UTF-16 already.
#include "base/text/local_text.h"

#include <windows.h>

namespace hikyaku {

std::u16string LocalText(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::u16string(bytes.size(), u'\uFFFD');
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
}

std::u16string PathText(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    return std::u16string(name.begin(), name.end());
}

}  // namespace hikyaku
