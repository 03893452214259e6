// SPDX-License-Identifier: MIT
// The text of the drive list: six lines per drive, each ended by CR LF, values from
// column 16. Pure: drive answers in, text out.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "probes/drives/drive_list.h"

namespace tansaku {

namespace {

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A name as the platform handed it: it ends at its first NUL, and a line break in it
// (a label may hold one) is written as a blank so that every drive keeps its six lines.
std::u16string nameText(std::u16string_view text) {
    std::u16string name(text.substr(0, text.find(u'\0')));
    for (char16_t& c : name) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return name;
}

// The general number form: at most 15 significant digits, no exponent for the figures
// met here, "." as the decimal sign whatever the locale.
std::string generalNumber(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string grouped(std::uint64_t whole) {
    std::string digits = std::to_string(whole);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

// "##,##0.00" of bytes / 1,048,576, halves rounded away from zero. Byte counts are whole
// numbers, so the hundredths are worked out exactly in integers; anything else (which no
// platform answers) goes through floating point.
std::string megabyteText(double bytes) {
    std::uint64_t hundredths;
    if (bytes >= 0 && bytes < 18446744073709551616.0 && std::floor(bytes) == bytes) {
        const unsigned __int128 b = static_cast<std::uint64_t>(bytes);
        hundredths = static_cast<std::uint64_t>((b * 100 + (1u << 19)) >> 20);
    } else {
        hundredths = static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(bytes) * 100.0L / 1048576.0L));
    }
    const unsigned cents = static_cast<unsigned>(hundredths % 100);
    return grouped(hundredths / 100) + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

}  // namespace

std::u16string KilobyteText(double kilobytes) { return ascii(generalNumber(kilobytes)); }

std::u16string DriveSizeLine(std::u16string_view label, double bytes) {
    std::u16string line(label);
    if (bytes > 1024) {
        const double k = bytes / 1024;
        if (k > 1024) return line + ascii(megabyteText(bytes)) + u"MB";
        return line + KilobyteText(k) + u"KB";
    }
    // The blank stands where a minus sign would be.
    line += bytes < 0 ? u"" : u" ";
    return line + ascii(generalNumber(bytes)) + u"Bytes";
}

std::u16string DriveTypeName(std::int32_t typeCode) {
    switch (typeCode) {
        case 1:
            return u"Unknown";
        case 2:
            return u"Removable";
        case 3:
            return u"Fixed";
        case 4:
            return u"Remote";
        case 5:
            return u"CD-Rom";
        case 6:
            return u"RAMdisk";
        default:
            return u"*ERROR*";
    }
}

std::u16string DriveListText(const std::vector<DriveInfo>& drives) {
    std::u16string text;
    const auto line = [&text](std::u16string_view content) {
        text += content;
        text += u"\r\n";
    };
    for (const DriveInfo& drive : drives) {
        // Roots keep their case: on Linux "/home" and "/HOME" are two folders.
        line(u"Disk " + nameText(drive.root));
        line(u"  Volume Name: " + (drive.volumeName ? nameText(*drive.volumeName) : u"-"));
        line(u"  File System: " + (drive.fileSystemName ? nameText(*drive.fileSystemName) : u"-"));
        line(u"  Drive Type:  " + DriveTypeName(drive.typeCode));
        line(DriveSizeLine(u"  Total Space: ", drive.totalBytes));
        line(DriveSizeLine(u"  Free Space:  ", drive.freeBytes));
    }
    return text;
}

}  // namespace tansaku
