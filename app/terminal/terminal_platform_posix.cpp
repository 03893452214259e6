// SPDX-License-Identifier: MIT
// The terminal face's platform parts on Linux: UTF-8 bytes through the C streams, the
// environment as bytes.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "app/terminal/terminal_face.h"
#include "base/text/file_names.h"

namespace tansaku {

void WriteText(std::FILE* stream, const std::u16string& text) {
    const std::string bytes = hikyaku::Utf8Bytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::optional<std::u16string> TakeEnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    std::u16string text = hikyaku::fileNameText(value);
    ::unsetenv(name);
    return text;
}

}  // namespace tansaku
