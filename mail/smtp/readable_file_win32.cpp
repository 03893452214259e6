// SPDX-License-Identifier: MIT
#include "mail/encoding/file_pieces.h"
#include "mail/smtp/readable_file.h"

namespace hikyaku {

// Any result of the open other than Ok, whatever the reason, counts as unreadable.
bool CanReadFile(const std::u16string& path) {
    OpenedFile file;
    return file.open(path) == OpenedFile::Opened::Ok;
}

}  // namespace hikyaku
