// The composed message read back by an independent parser: Python's email package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "mail/encoding/cp932.h"
#include "mail/encoding/file_names.h"
#include "mail/smtp/compose_message.h"

namespace {

namespace fs = std::filesystem;

class EncComposePython : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("enc_compose_py_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A UTF-16LE file written by the parser script.
    std::u16string text(const std::string& name) {
        std::string b = bytes(dir_ / "out" / name);
        std::u16string out;
        for (std::size_t i = 0; i + 1 < b.size(); i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                                static_cast<unsigned char>(b[i + 1]) << 8));
        return out;
    }
    std::u16string write(const std::string& name, const std::string& data) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << data;
        return hikyaku::fileNameText(p.string());
    }

    // Composes, writes the message in its code page form and lets Python parse it.
    void parse(const hikyaku::SendRequest& r) {
        hikyaku::ComposedMessage m;
        std::u16string error;
        ASSERT_TRUE(hikyaku::ComposeMessage(r, m, error));
        std::ofstream(dir_ / "message.eml", std::ios::binary) << hikyaku::cp932::encode(m.MailText);
        std::string cmd = "/usr/bin/python3 '" TEST_SOURCE_DIR "/compose_parse.py' '" +
                          (dir_ / "message.eml").string() + "' '" + (dir_ / "out").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    fs::path dir_;
};

hikyaku::SendRequest request() {
    hikyaku::SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u"25";
    r.SmtpFrom = u"yamada@example.jp";
    r.SmtpFromName = u"山田太郎";
    r.SmtpTo = u"suzuki@example.jp";
    r.PopupMessageFlag = u"0";
    r.AutoRun = r.AutoExit = u"1";
    r.TimedOut = u"30";
    return r;
}

TEST_F(EncComposePython, SimpleJapaneseMessage) {
    auto r = request();
    r.SmtpSubject = u"PC情報のお知らせ：システム構成と各ドライブの空き容量について（定期報告）";
    r.SmtpMessage = u"お世話になっております。\r\n.\r\nﾃｽﾄ結果は以下の通りです。\nOS: Linux\r\n";
    parse(r);
    // A run of Japanese is set off from the ASCII before it by one space.
    EXPECT_EQ(text("subject"), u"PC " + r.SmtpSubject.substr(2));
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    EXPECT_EQ(text("from_addr"), r.SmtpFrom);
    EXPECT_EQ(text("to"), r.SmtpTo);
    EXPECT_EQ(text("content_type"), u"text/plain;iso-2022-jp");
    EXPECT_EQ(text("body"),
              u"お世話になっております。\n.\nテスト結果は以下の通りです。\nOS: Linux\n\n");
    EXPECT_EQ(bytes(dir_ / "out" / "count"), "0");
}

TEST_F(EncComposePython, AsciiMessage) {
    auto r = request();
    r.SmtpFromName = u"Yamada Taro";
    r.SmtpSubject = u"Weekly report";
    r.SmtpMessage = u"Hello,\r\nall fine.";
    parse(r);
    EXPECT_EQ(text("subject"), r.SmtpSubject);
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    EXPECT_EQ(text("content_type"), u"text/plain;us-ascii");
    EXPECT_EQ(text("body"), u"Hello,\nall fine.\n");
}

TEST_F(EncComposePython, AttachmentsByteForByte) {
    std::mt19937 gen(3);
    std::string big(300000, '\0');
    for (auto& c : big) c = static_cast<char>(gen());
    const std::string small = "PC情報\r\n";
    auto r = request();
    r.SmtpSubject = u"添付ファイル";
    r.SmtpMessage = u"ファイルを二つ添付します。";
    r.SmtpFile =
        write("report.bin", big) + u"," + write("note.txt", small) + u"," + write("empty.dat", "");
    parse(r);
    EXPECT_EQ(text("subject"), r.SmtpSubject);
    EXPECT_EQ(text("from_name"), r.SmtpFromName);
    // The line break before a delimiter belongs to the delimiter.
    EXPECT_EQ(text("body"), u"ファイルを二つ添付します。");
    ASSERT_EQ(bytes(dir_ / "out" / "count"), "3");
    EXPECT_EQ(text("att0.name"), u"report.bin");
    EXPECT_EQ(text("att1.name"), u"note.txt");
    EXPECT_EQ(text("att2.name"), u"empty.dat");
    EXPECT_EQ(bytes(dir_ / "out" / "att0.bin"), big);
    EXPECT_EQ(bytes(dir_ / "out" / "att1.bin"), small);
    EXPECT_EQ(bytes(dir_ / "out" / "att2.bin"), "");
}

}  // namespace
