// SPDX-License-Identifier: MIT
// What the stand-in job (tests/support/fake_send_email.h) does in the fake library: it
// records the twelve texts of the last call and answers with the number in TimedOut, so
// tests of the C face, the class objects and the registry can see exactly what arrived.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/support/fake_send_email.h"

namespace {
std::u16string gLast[12];
int gCalls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int HikyakuFakeCalls() { return gCalls; }

extern "C" __attribute__((visibility("default"))) const std::uint16_t* HikyakuFakeText(
    int index, std::size_t* length) {
    if (index < 0 || index >= 12) return nullptr;
    if (length) *length = gLast[index].size();
    return reinterpret_cast<const std::uint16_t*>(gLast[index].c_str());
}

// The five properties as the last SendEmail call saw them (Password included, so that a
// test can see it arrived; the real class never gives it back).
std::u16string gOptions[5];

extern "C" __attribute__((visibility("default"))) const std::uint16_t* HikyakuFakeOption(
    int index, std::size_t* length) {
    if (index < 0 || index >= 5) return nullptr;
    if (length) *length = gOptions[index].size();
    return reinterpret_cast<const std::uint16_t*>(gOptions[index].c_str());
}

std::int32_t testsupport::AnswerSendEmail(SentTexts texts) {
    for (int i = 0; i < 12; ++i) gLast[i] = std::move(texts[static_cast<std::size_t>(i)]);
    ++gCalls;
    for (int i = 0; i < 5; ++i) gOptions[i] = std::move(texts[static_cast<std::size_t>(12 + i)]);
    std::int32_t outcome = 0;
    for (char16_t c : gLast[11]) {
        if (c < u'0' || c > u'9') return 1;
        outcome = outcome * 10 + (c - u'0');
    }
    return outcome;
}
