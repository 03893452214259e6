// SPDX-License-Identifier: MIT
// The terminal face's output on Linux: UTF-8 bytes through the C streams.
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

}  // namespace tansaku
