// SPDX-License-Identifier: MIT
#include <QFile>
#include <QString>

#include "mail/smtp/readable_file.h"

namespace hikyaku {

// Through QFile, as the job did from the start: with the project's own file layer in its
// place, LeakSanitizer's thread scan crashed at the exit of a sanitized tansaku --send
// over TLS (a stale dynamic-TLS entry), so the Linux check stays on Qt.
bool CanReadFile(const std::u16string& path) {
    QFile file(QString::fromStdU16String(path));
    return file.open(QIODevice::ReadOnly);
}

}  // namespace hikyaku
