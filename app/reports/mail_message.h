// SPDX-License-Identifier: MIT
#pragma once
// One received mail, as far as a report needs it: its headers, and the text of the first
// part that holds a report (a plain mail, a part of a multipart mail, or a mail forwarded
// inside it). Pure: the mail's bytes in.
//
//   MailHeaders   the header block: a value by name, unfolded, undecoded
//   ReadMail      the text of the part `accept` takes first, and the headers of the
//                 message that part belongs to; or why there was none

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tansaku::reports {

class MailHeaders {
  public:
    // Reads the header block at the start of `mail`; `body` is set to what follows the
    // empty line after it (nothing when there is none).
    static MailHeaders Parse(std::string_view mail, std::string_view& body);

    // The first value of the header `name` (any case), unfolded; empty when absent.
    std::optional<std::string> Value(std::string_view name) const;

  private:
    std::vector<std::pair<std::string, std::string>> fields_;  // lower-case name, value
};

struct MailText {
    std::u16string text;
    MailHeaders headers;  // of the message (the outer mail or a forwarded one) it came in
};

struct MailTextResult {
    std::optional<MailText> found;
    std::u16string reason;  // why not, when nothing was found
};

// `accept` says whether a decoded text is the one sought (a report); parts are tried
// in order, nested ones first-to-last, at most a few levels deep.
MailTextResult ReadMail(std::string_view mail,
                        const std::function<bool(const std::u16string&)>& accept);

// A header parameter ("charset", "boundary") of a Content-Type value.
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name);

}  // namespace tansaku::reports
