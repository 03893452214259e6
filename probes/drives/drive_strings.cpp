// SPDX-License-Identifier: MIT
#include "probes/drives/drive_strings.h"

#include <string>

#include "base/text/cp932.h"

namespace tansaku {

namespace {
// Asks the call for its drive roots, enlarging the buffer to the length it asks for, and decodes
// each root without the NUL behind it.
constexpr std::uint32_t firstLength = 10;
constexpr std::size_t mostRoots = 100;
constexpr int mostTries = 8;
// 26 letters need 105 characters; anything far above that is no answer to believe.
constexpr std::uint32_t longestBuffer = 64 * 1024;
}  // namespace

std::vector<std::u16string> LogicalDriveRoots(const LogicalDriveStringsCall& call) {
    std::vector<std::u16string> roots;
    std::uint32_t length = firstLength;
    for (int attempt = 0; attempt < mostTries; ++attempt) {
        std::string buffer(length, ' ');
        const std::uint32_t written = call(length, buffer.data());
        // Asked for 105 against 10, the next round offers exactly 105; an answer equal to the
        // buffer's length counts as fitting.
        if (written > length) {
            if (written > longestBuffer) return roots;
            length = written;
            continue;
        }
        // With 8 written, records start at 0 and 4.
        for (std::size_t at = 0; at + 4 <= written && roots.size() < mostRoots; at += 4) {
            roots.push_back(hikyaku::cp932::decode(std::string_view(buffer).substr(at, 3)));
        }
        return roots;
    }
    return roots;
}

}  // namespace tansaku
