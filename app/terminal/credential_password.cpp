// SPDX-License-Identifier: MIT
#include "app/terminal/credential_password.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tansaku {
namespace {

// No password is this long; a bigger file is the wrong file, not read into memory whole.
constexpr qint64 LongestFile = 64 * 1024;

}  // namespace

CredentialAnswer CredentialPassword(const char* directory, SecretText& password) {
    if (!directory || !*directory) return CredentialAnswer::Absent;
    const QString path =
        QDir(QString::fromLocal8Bit(directory)).filePath(QLatin1String(PasswordCredential));
    const QFileInfo info(path);
    if (!info.exists()) return CredentialAnswer::Absent;
    QFile file(path);
    if (!info.isFile() || info.size() > LongestFile || !file.open(QIODevice::ReadOnly))
        return CredentialAnswer::Unreadable;
    QByteArray bytes = file.read(LongestFile + 1);
    const bool whole = bytes.size() <= LongestFile && file.error() == QFileDevice::NoError;
    if (whole) {
        if (bytes.endsWith('\n')) bytes.chop(1);
        if (bytes.endsWith('\r')) bytes.chop(1);
        QString text = QString::fromUtf8(bytes);
        password = SecretText(text.toStdU16String());
        text.fill(QChar(u'\0'));
    }
    bytes.fill('\0');
    return whole ? CredentialAnswer::Read : CredentialAnswer::Unreadable;
}

}  // namespace tansaku
