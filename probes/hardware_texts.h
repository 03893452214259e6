// SPDX-License-Identifier: MIT
#pragma once
// Display texts of the machine probes: keyboard, processor, screen size and clock.
// Pure functions of the values the platform reports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tansaku::probes {

// The keyboard type name for GetKeyboardType(0); the empty text for a value not listed.
std::u16string keyboardTypeText(int type);

// The processor type text, or nullopt for a type the table does not list (the output
// is then left as it was).
std::optional<std::u16string> processorTypeText(std::uint32_t type);

// The processor level text; every level outside 3-6 reads "Intel Pentium 4".
std::u16string processorLevelText(std::uint16_t level);

// The level of a processor the tables do not describe: "<vendor> Family <family>"
// ("AMD Family 23"); without a vendor "Family <family>".
std::u16string processorFamilyText(const std::u16string& vendor, std::uint32_t family);

// The maker's short name for an x86 vendor identifier (the CPUID string, which Linux
// calls vendor_id and Windows VendorIdentifier): "GenuineIntel" is "Intel",
// "AuthenticAMD" "AMD"; an identifier not listed comes back as it is, without its blanks.
std::string x86MakerName(std::string_view vendorId);

// "x86 Family <level> Model <high byte> Stepping <low byte>".
std::u16string processorRevisionText(std::uint16_t level, std::uint16_t revision);

// Bits 8-15 and 0-7 of a 16-bit value.
std::uint8_t hiByte(std::int16_t wParam);
std::uint8_t loByte(std::int16_t wParam);

// "<width>*<height>".
std::u16string resolutionText(int width, int height);

// "<mhz> MHz", or the empty text when the clock is unknown (0).
std::u16string processorSpeedText(std::int32_t mhz);

}  // namespace tansaku::probes
