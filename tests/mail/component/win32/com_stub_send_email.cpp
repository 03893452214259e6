// SPDX-License-Identifier: MIT
// What the stand-in job (tests/support/fake_send_email.h) does behind Hikyaku.dll's COM
// face: it writes what reached it (the twelve arguments, then Security, UserName,
// Password, CAFile and Charset as the object holds them) to the file named by HIKYAKU_STUB_RECORD,
// as UTF-16LE fields separated by U+001F, and returns the number in HIKYAKU_STUB_OUTCOME
// ("throw" makes it throw instead).

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/fake_send_email.h"

namespace hikyaku {

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void record(const std::u16string& fields) {
    const std::wstring path = environment(L"HIKYAKU_STUB_RECORD");
    if (path.empty()) return;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return;
    std::fwrite(fields.data(), sizeof(char16_t), fields.size(), file);
    std::fclose(file);
}

}  // namespace

}  // namespace hikyaku

std::int32_t testsupport::AnswerSendEmail(SentTexts texts) {
    std::u16string fields;
    for (const std::u16string& field : texts) {
        if (&field != &texts.front()) fields += u'\x1f';
        fields += field;
    }
    hikyaku::record(fields);
    const std::wstring outcome = hikyaku::environment(L"HIKYAKU_STUB_OUTCOME");
    if (outcome == L"throw") throw std::runtime_error("the stand-in was told to throw");
    return outcome.empty() ? 0
                           : static_cast<std::int32_t>(std::wcstol(outcome.c_str(), nullptr, 10));
}
