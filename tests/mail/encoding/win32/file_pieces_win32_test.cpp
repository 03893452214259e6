// SPDX-License-Identifier: MIT
// How the encoders read files on Windows: by their UTF-16 names, while other programs
// still hold them open, and never from a pipe or a device.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/encoding/japanese_mail_text.h"

namespace {

namespace fs = std::filesystem;
using hikyaku::EncodeFileBase64;

class EncFileBase64Win32 : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("enc_win32_" + std::to_string(::GetCurrentProcessId()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const fs::path& p, const std::string& data) {
        std::ofstream(p, std::ios::binary) << data;
        return p;
    }
    static std::u16string base64(const std::u16string& path, bool& ok) {
        ok = false;
        return EncodeFileBase64(path, &ok);
    }

    fs::path dir_;
};

// A report still being written by another program is read as it stands.
TEST_F(EncFileBase64Win32, FileThatAnotherHandleHoldsOpen) {
    const struct {
        const char* what;
        DWORD access, share;
    } rows[] = {
        {"writing, sharing everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"writing, sharing reads and writes", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"reading, sharing everything", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    const fs::path p = write(dir_ / "open.txt", "attachment");
    for (const auto& r : rows) {
        HANDLE other = ::CreateFileW(p.c_str(), r.access, r.share, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE) << r.what;
        bool ok = false;
        EXPECT_EQ(base64(p.u16string(), ok), u"YXR0YWNobWVudA==") << r.what;
        EXPECT_TRUE(ok) << r.what;
        ::CloseHandle(other);
    }
}

// Names longer than MAX_PATH (260) are reached through the "\\?\" form.
TEST_F(EncFileBase64Win32, LongNameThroughTheExtendedForm) {
    const std::wstring extended = L"\\\\?\\";
    std::vector<std::wstring> folders;
    std::wstring deep = extended + dir_.wstring();
    for (int i = 0; i < 6; ++i) {
        deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
        folders.push_back(deep);
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
    }
    const std::wstring name = deep + L"\\添付.txt";
    ASSERT_GT(name.size(), 300u);
    write(name, "abc");
    bool ok = false;
    EXPECT_EQ(base64(fs::path(name).u16string(), ok), u"YWJj");
    EXPECT_TRUE(ok);
    // The C++ library cannot remove names this long: by hand, deepest first.
    EXPECT_TRUE(::DeleteFileW(name.c_str()));
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        EXPECT_TRUE(::RemoveDirectoryW(f->c_str()));
}

// A pipe with a server behind it opens at once, and is refused like a FIFO on Linux;
// devices are refused however they are named.
TEST_F(EncFileBase64Win32, PipesAndDevicesGiveNothing) {
    const std::wstring pipeName =
        L"\\\\.\\pipe\\enc_test_" + std::to_wstring(::GetCurrentProcessId());
    HANDLE server = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::u16string paths[] = {
        fs::path(pipeName).u16string(),
        u"NUL",
        u"\\\\.\\NUL",
        u"CONIN$",
    };
    for (const auto& p : paths) {
        bool ok = true;
        EXPECT_EQ(EncodeFileBase64(p, &ok), u"") << fs::path(p).string();
        EXPECT_FALSE(ok) << fs::path(p).string();
    }
    ::CloseHandle(server);
}

}  // namespace
