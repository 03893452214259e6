// SPDX-License-Identifier: MIT
#pragma once
// One stand-in for the job behind clsSendEmail::SendEmail, for the tests of the faces
// around it (the C interface and registry, the COM server, the hikyaku program): the
// class's properties as the real one keeps them, and a SendEmail that hands everything
// that reached it to the test's own answer, without a mail server.
//
//   SentTexts        the twelve texts of the call, then Security, UserName, Password,
//                    CAFile and Charset as the object held them (Password too: a test must see
//                    that it arrived; the real class never gives it back)
//   SentTextNames    their names, "SmtpServer" ... "Charset"
//   AnswerSendEmail  defined by each test that links fake_send_email.cpp: what to do
//                    with one call, and its outcome (it may throw, as a broken job would)

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

inline constexpr std::size_t SentTextCount = 17;
using SentTexts = std::array<std::u16string, SentTextCount>;

inline constexpr std::array<const char*, SentTextCount> SentTextNames = {
    "SmtpServer",  "SmtpPort", "SmtpFrom",         "SmtpFromName", "SmtpTo",   "SmtpSubject",
    "SmtpMessage", "SmtpFile", "PopupMessageFlag", "AutoRun",      "AutoExit", "TimedOut",
    "Security",    "UserName", "Password",         "CAFile",       "Charset"};

std::int32_t AnswerSendEmail(SentTexts texts);

}  // namespace testsupport
