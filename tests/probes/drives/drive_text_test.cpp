// SPDX-License-Identifier: MIT
// The text of the drive list: the unit rule at its boundaries, the formats, the names.

#include <gtest/gtest.h>

#include <QString>

#include "probes/drives/drive_list.h"

namespace {

using tansaku::DriveInfo;
using tansaku::DriveListText;
using tansaku::DriveSizeLine;

// Runs the drive list's formatters on values made in place, with no machine or file behind them,
// and compares whole texts. The formatters return UTF-16, so a result goes through utf8 where it
// meets a char literal. Single size lines and type names are checked on their own as well as in
// complete lists, so a wrong figure in a list can be traced to the rule it breaks.
std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

struct SizeCase {
    // A double, because the cases reach past 32 bits and include fractions such as 1023.5.
    double bytes;
    const char* line;
};

class SizeLine : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeLine, UsesTheUnitOfTheRule) {
    EXPECT_EQ(utf8(DriveSizeLine(u"  Total Space: ", GetParam().bytes)), GetParam().line);
}

// Both limits belong to the smaller unit: 1024 stays in bytes and 1048576 stays in KB as 1024,
// while one byte more moves up. KB figures keep their fraction (1024512 / 1024 = 1000.5); MB
// figures get two decimals and thousands commas.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, SizeLine,
    testing::Values(
        SizeCase{0, "  Total Space:  0Bytes"},  // two blanks before the 0
        SizeCase{1, "  Total Space:  1Bytes"}, SizeCase{1024, "  Total Space:  1024Bytes"},
        SizeCase{1025, "  Total Space: 1.0009765625KB"},
        SizeCase{1024512, "  Total Space: 1000.5KB"},
        SizeCase{1048575, "  Total Space: 1023.9990234375KB"},
        SizeCase{1048576, "  Total Space: 1024KB"}, SizeCase{1048577, "  Total Space: 1.00MB"},
        // 1.125 MB and 1.375 MB: halves go away from zero.
        SizeCase{1179648, "  Total Space: 1.13MB"}, SizeCase{1441792, "  Total Space: 1.38MB"},
        SizeCase{1073741824, "  Total Space: 1,024.00MB"},
        SizeCase{2147483648.0, "  Total Space: 2,048.00MB"},
        SizeCase{20000000000.0, "  Total Space: 19,073.49MB"},
        SizeCase{1099511627776.0 * 1024 * 1024,  // 1 EB
                 "  Total Space: 1,099,511,627,776.00MB"},
        // KB figures with up to 15 significant digits.
        SizeCase{1023.5, "  Total Space:  1023.5Bytes"},
        SizeCase{1025.5, "  Total Space: 1.00146484375KB"}));

TEST(DriveTypeName, NamesEveryCode) {
    // Codes 1 to 6 have names; 0, 7 and -1 check that values on either side of them fall to the
    // error text.
    const std::pair<int, const char*> table[] = {
        {0, "*ERROR*"}, {1, "Unknown"}, {2, "Removable"}, {3, "Fixed"},    {4, "Remote"},
        {5, "CD-Rom"},  {6, "RAMdisk"}, {7, "*ERROR*"},   {-1, "*ERROR*"},
    };
    for (const auto& [code, name] : table) {
        EXPECT_EQ(utf8(tansaku::DriveTypeName(code)), name) << code;
    }
}

TEST(DriveListText, SixLinesPerDriveWithoutBlankLinesBetween) {
    std::vector<DriveInfo> drives(3);
    drives[0] = {u"/", 3, u"", u"ext4", 20000000000.0, 2147483648.0};
    // An absent name prints as "-", while the empty name of the first drive leaves its line blank
    // after the colon.
    drives[1] = {u"/media/cdrom", 5, std::nullopt, std::nullopt, 0, 0};  // no medium
    drives[2] = {u"/mnt/Data", 0, u"データ", u"vfat", 1048576, 1025};
    EXPECT_EQ(utf8(DriveListText(drives)),
              "Disk /\r\n"
              "  Volume Name: \r\n"
              "  File System: ext4\r\n"
              "  Drive Type:  Fixed\r\n"
              "  Total Space: 19,073.49MB\r\n"
              "  Free Space:  2,048.00MB\r\n"
              "Disk /media/cdrom\r\n"
              "  Volume Name: -\r\n"
              "  File System: -\r\n"
              "  Drive Type:  CD-Rom\r\n"
              "  Total Space:  0Bytes\r\n"
              "  Free Space:   0Bytes\r\n"
              "Disk /mnt/Data\r\n"
              "  Volume Name: データ\r\n"
              "  File System: vfat\r\n"
              "  Drive Type:  *ERROR*\r\n"
              "  Total Space: 1024KB\r\n"
              "  Free Space:  1.0009765625KB\r\n");
    EXPECT_EQ(DriveListText({}), u"");
}

TEST(DriveListText, NamesEndAtTheirNulAndLineBreaksBecomeBlanks) {
    // The explicit lengths carry the NULs into the strings; a plain literal would end at the first
    // one, and nothing after LABEL would be there to cut. CR and LF become a blank each, hence two
    // before the X.
    DriveInfo drive{std::u16string(u"/mnt/a\nb", 8), 1, std::u16string(u"LABEL\0\0junk", 11),
                    std::u16string(u"ext4\r\nX", 7), 0, 0};
    EXPECT_EQ(utf8(DriveListText({drive})),
              "Disk /mnt/a b\r\n"
              "  Volume Name: LABEL\r\n"
              "  File System: ext4  X\r\n"
              "  Drive Type:  Unknown\r\n"
              "  Total Space:  0Bytes\r\n"
              "  Free Space:   0Bytes\r\n");
}

TEST(DriveListText, AWindowsRootKeepsItsCaseToo) {
    DriveInfo drive{u"c:\\", 3, u"", u"NTFS", 0, 0};
    // Ten characters are the whole first line: 5 for "Disk ", 3 for the root, 2 for the line end.
    EXPECT_EQ(DriveListText({drive}).substr(0, 10), u"Disk c:\\\r\n");
}

}  // namespace
