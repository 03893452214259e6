// SPDX-License-Identifier: MIT
// Linux: the system's narrow text and its file names are UTF-8 by convention.
#include "base/text/local_text.h"

#include "base/text/file_names.h"

namespace hikyaku {

std::u16string LocalText(std::string_view bytes) { return fileNameText(bytes); }

std::u16string PathText(const std::filesystem::path& path) { return fileNameText(path.native()); }

}  // namespace hikyaku
