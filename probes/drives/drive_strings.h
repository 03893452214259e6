// SPDX-License-Identifier: MIT
#pragma once
// The drive roots of a GetLogicalDriveStringsA-shaped call, for the Win32 drive source:
// the call fills a buffer with "C:\<NUL>D:\<NUL>...<NUL>" and answers how many characters
// it wrote (without the final NUL), or, when the buffer is too small, the length it needs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tansaku {

// length: the buffer's length in characters; buffer: that many blanks to be filled.
using LogicalDriveStringsCall = std::function<std::uint32_t(std::uint32_t length, char* buffer)>;

// Asks with a buffer of 10 characters, then with the length the call asked for until its
// answer fits; the roots are the first three characters of each four-character record
// that lies wholly within what was written (code page 932 text), at most 100 of them.
// A call that keeps asking for more gets a few tries, then gives no roots.
std::vector<std::u16string> LogicalDriveRoots(const LogicalDriveStringsCall& call);

}  // namespace tansaku
