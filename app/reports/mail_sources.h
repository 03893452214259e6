// SPDX-License-Identifier: MIT
#pragma once
// The mails under a path, handed on one at a time so that a mailbox of any size is read
// in the memory of its largest mail:
//
//   a file holding one mail (.eml, a Maildir file)
//   an mbox file (it begins with a "From " line; mails are split at each such line, and
//     ">From " lines of the mboxrd form lose one ">")
//   a Maildir folder (its cur/ and new/ folders, the files sorted by name)
//   another folder: each file in it, as a file of one mail or an mbox
//
// A mail larger than `largest` bytes is not read: it is handed on as too large.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tansaku::reports {

struct MailItem {
    std::string where;        // the file, with the mail's number in an mbox ("box:12")
    std::string_view bytes;   // the whole mail; valid during the call only
    bool tooLarge = false;    // then `bytes` is empty
    bool unreadable = false;  // the file could not be opened or read
};

using MailVisitor = std::function<void(const MailItem&)>;

// False when `path` itself cannot be read (`error` says why); a file inside a folder that
// cannot be read is handed on as an unreadable mail.
bool ForEachMail(const std::filesystem::path& path, std::size_t largest, const MailVisitor& visit,
                 std::u16string& error);

}  // namespace tansaku::reports
