// SPDX-License-Identifier: MIT
#pragma once
// A secret (the login password) kept where a core dump does not reach it: its characters
// live in whole pages of their own that the system is told to leave out of dumps (and to
// keep out of swap, where it allows), and they are wiped when the text changes or goes.
// Copies are made the same way, so no copy ever lands in ordinary memory. What the
// pages are asked of the system is per platform (secret_text_posix.cpp,
// secret_text_win32.cpp). This header is installed: it leans on no platform call.

#include <cstddef>
#include <string>
#include <string_view>

namespace hikyaku {

class SecretText {
  public:
    SecretText() = default;
    SecretText(std::u16string_view text) { assign(text); }  // NOLINT: a text is a secret
    SecretText(const char16_t* text) : SecretText(std::u16string_view(text)) {}
    SecretText(const std::u16string& text) : SecretText(std::u16string_view(text)) {}
    SecretText(const SecretText& other) : SecretText(other.view()) {}
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText& operator=(std::u16string_view text);
    SecretText& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
    SecretText& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
    ~SecretText();

    std::u16string_view view() const { return {data_, size_}; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::size_t find(char16_t c) const { return view().find(c); }
    // Empty again: the characters wiped, the pages given back.
    void wipe();

    friend bool operator==(const SecretText& a, std::u16string_view b) { return a.view() == b; }

  private:
    void assign(std::u16string_view text);

    char16_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;  // of the pages
};

// The pages behind a SecretText (platform): `bytes` rounded up to whole pages, zeroed,
// left out of core dumps; null when none can be had. ReleaseSecretPages wipes them first.
void* AcquireSecretPages(std::size_t& bytes);
void ReleaseSecretPages(void* pages, std::size_t bytes);

}  // namespace hikyaku
