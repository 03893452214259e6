// SPDX-License-Identifier: MIT
#include "mail/smtp/secret_text.h"

#include <algorithm>
#include <new>
#include <utility>

namespace hikyaku {

// Keeps a text in pages of its own, with data_, size_ and bytes_ changing together. A new text
// goes through assign, which fills fresh pages before the old ones are wiped; a move hands the
// pages over and leaves the source empty.
SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) assign(other.view());
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    // Without this check a self-move would wipe the very text it should keep.
    if (this != &other) {
        wipe();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

SecretText& SecretText::operator=(std::u16string_view text) {
    assign(text);
    return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::assign(std::u16string_view text) {
    if (text.empty()) {
        wipe();
        return;
    }
    // Into fresh pages first: `text` may lie in the pages held now.
    std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    // Rounds `bytes` up to whole pages, the size that ReleaseSecretPages needs later.
    void* pages = AcquireSecretPages(bytes);
    // Thrown before wipe, so the old text survives a failure.
    if (!pages) throw std::bad_alloc();
    auto* fresh = static_cast<char16_t*>(pages);
    std::copy(text.begin(), text.end(), fresh);
    wipe();
    data_ = fresh;
    size_ = text.size();
    bytes_ = bytes;
}

void SecretText::wipe() {
    if (data_) ReleaseSecretPages(data_, bytes_);
    data_ = nullptr;
    size_ = 0;
    bytes_ = 0;
}

}  // namespace hikyaku
