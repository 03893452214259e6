#pragma once
// Directory, name and volume texts from what the platform left in a 50-byte buffer of
// blanks. The buffer holds the answer, its NUL and the remaining blanks; the length the
// platform returns only decides success.

#include <array>
#include <cstdint>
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
// leaves the blanks, so the text is the separator alone; the probes therefore ask again
// with the size the platform named (directoryProbe).
std::u16string directoryText(std::uint32_t returned, std::string_view buffer, char16_t separator);
inline std::u16string directoryText(std::uint32_t returned, const NameBuffer& buffer,
                                    char16_t separator) {
    return directoryText(returned, std::string_view(buffer.data(), buffer.size()), separator);
}

// ComputerName, UserName: empty when the call returned 0, else the answer.
std::u16string nameText(int returned, const NameBuffer& buffer);

// "XXXX-XXXX" in upper-case hexadecimal, or "0000-0000" when the call failed.
std::u16string serialNumberText(int returned, std::uint32_t serial);

// The label entry, "NoName" for a volume without a label, empty when the volume could not
// be read.
std::u16string volumeLabelText(const std::optional<std::u16string>& entry);

}  // namespace tansaku::probes
