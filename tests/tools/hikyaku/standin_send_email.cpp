// SPDX-License-Identifier: MIT
// What the stand-in job (tests/support/fake_send_email.h) does for the program's tests:
// it writes what reached it, one "name=value" line per text in UTF-8, to the file named
// by HIKYAKU_STANDIN_RECORD, and returns the number in HIKYAKU_STANDIN_OUTCOME (0 when
// unset). Linked with the program's own sources, it
// shows what the program hands to the call, on a platform where the real job may not be
// built yet.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fake_send_email.h"
#include "tools/hikyaku/cli_text.h"

std::int32_t testsupport::AnswerSendEmail(SentTexts texts) {
    if (const char* record = std::getenv("HIKYAKU_STANDIN_RECORD")) {
        if (std::FILE* out = std::fopen(record, "wb")) {
            for (std::size_t i = 0; i < SentTextCount; ++i) {
                // Line ends inside a text are written as \r and \n, so one text is one line.
                std::string value;
                for (char c : hikyaku::cli::toUtf8(texts[i])) {
                    if (c == '\r')
                        value += "\\r";
                    else if (c == '\n')
                        value += "\\n";
                    else if (c == '\\')
                        value += "\\\\";
                    else
                        value += c;
                }
                std::fprintf(out, "%s=%s\n", SentTextNames[i], value.c_str());
            }
            std::fclose(out);
        }
    }
    const char* outcome = std::getenv("HIKYAKU_STANDIN_OUTCOME");
    return outcome ? std::atoi(outcome) : 0;
}
