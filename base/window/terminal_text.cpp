// SPDX-License-Identifier: MIT
#include "base/window/terminal_text.h"

#include <cstdio>

#include "base/window/sigpipe_hold_posix.h"

namespace tansaku::ui {

QString terminalSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            out += u'\n';
        } else if (c == u'\n' || c == u'\t') {
            out += QChar(c);
        } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
            out += u'?';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

void writeTerminalLine(const QString& prefix, const QString& text) {
    QString body = terminalSafe(text);
    // A status that ends with its line break (a command as sent) needs no empty line after it.
    while (body.endsWith(u'\n')) body.chop(1);
    if (!prefix.isEmpty()) body.replace(u'\n', QStringLiteral("\n  "));
    const QByteArray bytes = (prefix + body + u'\n').toUtf8();
    // A reader of standard error that has gone (a closed pipe) must not end the process
    // (a library's host keeps the default SIGPIPE): the line is lost, nothing else.
    const HoldSigpipe hold;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    std::clearerr(stderr);
}

}  // namespace tansaku::ui
