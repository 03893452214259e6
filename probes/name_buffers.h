// SPDX-License-Identifier: MIT
#pragma once
// Directory, name and volume texts from what the platform left in a 50-byte buffer of
// blanks. The buffer holds the answer, its NUL and the remaining blanks; the length the
// platform returns only decides success.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku::probes {

inline constexpr std::size_t kNameBufferSize = 50;
using NameBuffer = std::array<char, kNameBufferSize>;

// A buffer of 50 blanks, ready for the platform.
NameBuffer blankNameBuffer();

// TempDir, SystemDir, WinDir: empty when the call returned 0; otherwise the answer with
// `separator` appended unless it already ends in one. An answer too long for the buffer
// leaves the blanks, so the text is the separator alone.
std::u16string directoryText(std::uint32_t returned, std::string_view buffer, char16_t separator);

// A directory call (buffer of blanks in, the platform's result out) asked with 50 blanks
// first, then, while the platform names a larger size, with that many: a temporary
// folder under a long user profile needs more than 50 bytes. The text as directoryText.
using DirectoryCall = std::function<std::uint32_t(std::string& buffer)>;
std::u16string readDirectory(const DirectoryCall& call, char16_t separator);

// The buffer rules of a platform source answering a directory call with `ansi`: the
// answer and its NUL when they fit in size bytes (its length is returned), else the size
// needed with the buffer left alone; 0 when there is no answer.
std::uint32_t putDirectoryAnswer(const std::optional<std::string>& ansi, char* buffer,
                                 std::uint32_t size);
// ... and a name call: 1 with the answer and its NUL when they fit in *size bytes (*size
// becomes its length), else 0 with the size needed in *size; 0 when there is no answer.
int putNameAnswer(const std::optional<std::string>& ansi, char* buffer, std::uint32_t* size);

// ComputerName, UserName: empty when the call returned 0, else the answer.
std::u16string nameText(int returned, const NameBuffer& buffer);

// "XXXX-XXXX" in upper-case hexadecimal, or "0000-0000" when the call failed.
std::u16string serialNumberText(int returned, std::uint32_t serial);

// The label entry, "NoName" for a volume without a label, empty when the volume could not
// be read.
std::u16string volumeLabelText(const std::optional<std::u16string>& entry);

}  // namespace tansaku::probes
