// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/text/file_names.h"
#include "enc_platform.h"
#include "mail/encoding/japanese_mail_text.h"

namespace {

using hikyaku::Base64Char;
using hikyaku::EncodeBase64;
using hikyaku::EncodeFileBase64;
namespace fs = std::filesystem;

// Takes the view's whole length, so NUL bytes held in a std::string survive; a bare literal passed
// here would end at its first NUL.
std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// The same key gives the same bytes on each run, so a failure can be repeated. Each draw keeps
// only its low eight bits.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned key) {
    std::mt19937 gen(key);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

TEST(EncBase64, Table) {
    // The NUL row needs its explicit length, since a std::string made from the bare literal would
    // be empty. FB EF BE splits into four sextets of 62 and FF FF FF into four of 63, which reach
    // the last two characters of the alphabet.
    const struct {
        std::string in;
        std::u16string out;
    } rows[] = {
        {"", u""},
        {"a", u"YQ=="},
        {"ab", u"YWI="},
        {"abc", u"YWJj"},
        {"abcd", u"YWJjZA=="},
        {std::string("\0\0\0", 3), u"AAAA"},
        {"\xFF\xFF\xFF", u"////"},
        {"\xFB\xEF\xBE", u"++++"},
        {"Many hands make light work.", u"TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
    };
    for (const auto& r : rows) EXPECT_EQ(EncodeBase64(bytesOf(r.in)), r.out);
}

TEST(EncBase64, LongInputIsOneLine) {
    // 99999 bytes are 33333 full groups of three, so the result has 4 * 33333 = 133332 characters
    // and no padding; that is why "=" can be searched for along with the line breaks.
    auto data = randomBytes(99999, 1);
    std::u16string out = EncodeBase64(data);
    EXPECT_EQ(out.size(), 133332u);
    EXPECT_EQ(out.find_first_of(u"\r\n="), std::u16string::npos);
}

TEST(EncBase64Char, Table) {
    // Takes both ends of each run of the alphabet, then values outside 0 to 63. An implementation
    // that merely masked six bits would turn -1 into "/" instead of the empty text, and 64 must
    // not yield the padding sign.
    const struct {
        std::int32_t value;
        std::u16string out;
    } rows[] = {{0, u"A"},  {25, u"Z"}, {26, u"a"},        {51, u"z"},      {52, u"0"},
                {61, u"9"}, {62, u"+"}, {63, u"/"},        {64, u""},       {-1, u""},
                {65, u""},  {255, u""}, {0x7FFFFFFF, u""}, {INT32_MIN, u""}};
    for (const auto& r : rows) EXPECT_EQ(Base64Char(r.value), r.out) << r.value;
}

class EncFileBase64 : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folder, which TearDown deletes whole.
        dir_ = fs::temp_directory_path() /
               ("enc_base64_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // can be read at once. A second call with the same name replaces the contents.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& data) {
        fs::path p = dir_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return p;
    }
    static std::u16string text(const fs::path& p) { return enc_test::pathText(p); }

    fs::path dir_;
};

TEST_F(EncFileBase64, EqualsOnePieceEncodingAtEverySize) {
    std::vector<std::pair<fs::path, std::u16string>> encoded;
    // The sizes crowd around 32766, 65532 and 98298, the first three multiples of 32766, which
    // itself divides by three. If a file were encoded in pieces whose length did not divide by
    // three, padding would appear in the middle of the text. Zero to three bytes cover the padding
    // cases.
    for (std::size_t size : {0u, 1u, 2u, 3u, 32765u, 32766u, 32767u, 32768u, 65532u, 65533u, 65534u,
                             98298u, 200001u}) {
        auto data = randomBytes(size, static_cast<unsigned>(size));
        fs::path p = write("f" + std::to_string(size), data);
        bool ok = false;
        std::u16string got = EncodeFileBase64(text(p), &ok);
        EXPECT_TRUE(ok) << size;
        EXPECT_EQ(got, EncodeBase64(data)) << size;
        // Kept for the second comparison, so the checks against EncodeBase64 have all run before
        // the test can be skipped.
        encoded.emplace_back(p, got);
    }
    // And what an independent encoder writes for the same files.
    ENC_SKIP_WITHOUT_LINUX_PEERS();
    for (const auto& [p, got] : encoded) EXPECT_EQ(got, enc_test::coreutilsBase64(p)) << p;
}

TEST_F(EncFileBase64, LinesOfAGivenLength) {
    for (std::size_t size : {0u, 1u, 56u, 57u, 58u, 32766u, 32767u, 100000u}) {
        // A width of 7 does not divide by four, so line breaks also fall inside a group of four
        // characters.
        for (std::size_t width : {76u, 4u, 7u}) {
            auto data = randomBytes(size, static_cast<unsigned>(size + width));
            fs::path p = write("l" + std::to_string(size), data);
            std::u16string out = u"head:";
            ASSERT_TRUE(hikyaku::AppendFileBase64Lines(text(p), out, width));
            // Base64LinesLength counts the CR LF after each line, the last included. For 58 bytes
            // at width 76 there are 80 characters in two lines, so 80 + 4 = 84; the 5 is "head:".
            EXPECT_EQ(out.size(), 5 + hikyaku::Base64LinesLength(size, width));
            ASSERT_EQ(out.substr(0, 5), u"head:");
            std::u16string joined;
            std::size_t pos = 5, br;
            while ((br = out.find(u"\r\n", pos)) != std::u16string::npos) {
                // Only the line whose break ends the output may be shorter than the width.
                EXPECT_TRUE(br - pos == width || br + 2 == out.size()) << size << " " << width;
                // When the text fills its last line exactly, as 57 bytes do at width 76, no empty
                // line may follow.
                EXPECT_GT(br - pos, 0u);
                joined += out.substr(pos, br - pos);
                pos = br + 2;
            }
            // Holds only if the last line has its CR LF too; for an empty file it means that
            // nothing was appended.
            EXPECT_EQ(pos, out.size());
            EXPECT_EQ(joined, EncodeBase64(data)) << size << " " << width;
        }
    }
    std::u16string out = u"kept";
    EXPECT_FALSE(hikyaku::AppendFileBase64Lines(text(dir_ / "missing"), out));
    EXPECT_EQ(out, u"kept");
}

TEST_F(EncFileBase64, JapaneseFileName) {
    auto data = bytesOf("attachment");
    fs::path p = write("添付ファイル 1.txt", data);
    bool ok = false;
    EXPECT_EQ(EncodeFileBase64(text(p), &ok), u"YXR0YWNobWVudA==");
    EXPECT_TRUE(ok);
}

TEST_F(EncFileBase64, UnreadablePathsGiveNothing) {
    const fs::path special = enc_test::nonRegularFile(dir_);
    // An empty path would merely repeat the first row below, and the special file would go
    // untested.
    ASSERT_FALSE(special.empty());
    const std::u16string paths[] = {
        u"",
        text(dir_ / "missing.bin"),
        text(dir_),     // a folder
        text(special),  // a FIFO, which would block a reader for ever, or a device
        text(dir_) + std::u16string(1, u'\0') + u"x",
    };
    for (const auto& p : paths) {
        // Starts as true, so the check below proves that the function itself writes false.
        bool ok = true;
        EXPECT_EQ(EncodeFileBase64(p, &ok), u"");
        EXPECT_FALSE(ok);
    }
}

// Files whose bytes are not as many as their size at open: what is read matches no state
// of the file. The kernel's own files show both directions for certain.
TEST_F(EncFileBase64, FilesThatChangeWhileReadAreRefused) {
    const std::string grown = "/proc/self/status";                  // size 0, text to read
    const std::string shrunk = "/sys/devices/system/cpu/possible";  // size 4096, a few bytes
    for (const std::string& p : {grown, shrunk}) {
        // These paths belong to Linux and may be absent elsewhere, in which case that direction is
        // passed over.
        if (!fs::exists(p)) continue;
        bool ok = true;
        EXPECT_EQ(EncodeFileBase64(text(p), &ok), u"") << p;
        EXPECT_FALSE(ok) << p;
        std::u16string out = u"kept";
        bool changed = false;
        EXPECT_FALSE(hikyaku::AppendFileBase64Lines(text(p), out, 76, &changed)) << p;
        EXPECT_TRUE(changed) << p;
        // Text that was there before the call must be intact, with nothing left behind from a read
        // that failed midway.
        EXPECT_EQ(out, u"kept");
    }
    // A file that cannot be opened did not change.
    std::u16string out;
    // Starts as true to show that the call clears it, rather than leaving it alone, when the open
    // fails.
    bool changed = true;
    EXPECT_FALSE(hikyaku::AppendFileBase64Lines(text(dir_ / "missing"), out, 76, &changed));
    EXPECT_FALSE(changed);
}

TEST(EncFileNames, Table) {
    const struct {
        std::u16string text;
        std::string name;
    } rows[] = {
        {u"/tmp/a.txt", "/tmp/a.txt"},
        {u"日本語.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"é", "\xC3\xA9"},
    };
    // These rows must convert both ways without loss; the cases after the loop go one way, because
    // the replacement character does not lead back to the original.
    for (const auto& r : rows) {
        EXPECT_EQ(hikyaku::platformFileName(r.text), r.name);
        EXPECT_EQ(hikyaku::fileNameText(r.name), r.text);
    }
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. In the other
    // direction each invalid byte gives its own U+FFFD, so ED A0 80, an encoded surrogate, gives
    // three.
    EXPECT_EQ(hikyaku::platformFileName(u"a\xD800"), "a\xEF\xBF\xBD");
    EXPECT_EQ(hikyaku::fileNameText("a\xFF\xC3"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(hikyaku::fileNameText("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong "/"
    EXPECT_EQ(hikyaku::fileNameText("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
}

}  // namespace
