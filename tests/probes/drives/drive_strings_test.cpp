// SPDX-License-Identifier: MIT
// Roots from a GetLogicalDriveStringsA-shaped call: the buffer grows to the length asked for.

#include "probes/drives/drive_strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A call that knows `drives` ("C:\", "D:\") and records the lengths it was asked with.
struct FakeCall {
    std::vector<std::string> drives;
    std::vector<std::uint32_t> lengths;

    std::uint32_t operator()(std::uint32_t length, char* buffer) {
        lengths.push_back(length);
        std::string answer;
        for (const auto& d : drives) answer += d + '\0';
        if (answer.size() + 1 > length) return static_cast<std::uint32_t>(answer.size() + 1);
        std::memcpy(buffer, answer.c_str(), answer.size() + 1);
        return static_cast<std::uint32_t>(answer.size());
    }
};

TEST(LogicalDriveRoots, TheBufferGrowsOnlyWhenTheDrivesDoNotFit) {
    const struct {
        std::vector<std::string> drives;
        std::vector<std::uint32_t> lengths;
    } cases[] = {
        {{}, {10}},
        {{"C:\\"}, {10}},
        {{"A:\\", "C:\\"}, {10}},              // 9 characters fit the first buffer
        {{"A:\\", "C:\\", "D:\\"}, {10, 13}},  // the second call has what it asked for
        {{"C:\\", "D:\\", "E:\\", "F:\\", "Z:\\"}, {10, 21}},
    };
    for (const auto& c : cases) {
        FakeCall fake{c.drives, {}};
        const auto roots = tansaku::LogicalDriveRoots(std::ref(fake));
        ASSERT_EQ(roots.size(), c.drives.size());
        for (std::size_t i = 0; i < roots.size(); ++i) {
            EXPECT_EQ(roots[i], std::u16string(c.drives[i].begin(), c.drives[i].end()));
        }
        EXPECT_EQ(fake.lengths, c.lengths);
    }
}

TEST(LogicalDriveRoots, OnlyWholeRecordsWithinTheWrittenLengthCount) {
    // 6 characters written: one whole record, and two characters of a second.
    const auto roots = tansaku::LogicalDriveRoots([](std::uint32_t, char* buffer) {
        std::memcpy(buffer, "C:\\\0D:\\\0\0", 9);
        return std::uint32_t{6};
    });
    EXPECT_EQ(roots, std::vector<std::u16string>{u"C:\\"});
}

TEST(LogicalDriveRoots, ACallThatAlwaysWantsMoreGivesNoRoots) {
    int calls = 0;
    const auto roots = tansaku::LogicalDriveRoots([&](std::uint32_t length, char*) {
        ++calls;
        return length + 1;
    });
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(calls, 8);
}

}  // namespace
