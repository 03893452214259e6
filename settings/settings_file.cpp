// SPDX-License-Identifier: MIT
// The settings file on disk: reading one value, writing one value safely. The INI format
// itself is profile_text.h; the file system's side, and where the file lives, are the
// platform's (settings_file_posix.cpp, settings_file_win32.cpp).

#include "settings/settings_file.h"

#include <optional>
#include <string>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"
#include "settings/profile_text.h"
#include "settings/settings_file_io.h"

namespace tansaku {

MailSettingsRecord MailSettings;
std::filesystem::path IniFilePath;

namespace {

std::string encoded(const std::u16string& text, profile::Encoding encoding) {
    return encoding == profile::Encoding::Utf8 ? hikyaku::Utf8Bytes(text)
                                               : hikyaku::cp932::encode(text);
}

// Writes one value, in the encoding the file was read in (a new file: code page 932).
bool writeValue(const std::filesystem::path& path, const std::u16string& section,
                const std::u16string& key, const std::u16string& value) {
    if (path.empty()) return false;
    return settings_io::rewriteFile(path, [&](const std::string& before) {
        const profile::Encoding encoding = profile::fileEncoding(before);
        return profile::withProfileValue(before, encoded(section, encoding),
                                         encoded(key, encoding), encoded(value, encoding),
                                         encoding);
    });
}

std::u16string withoutNulAndBreaks(const std::u16string& text) {
    std::u16string line = text.substr(0, text.find(u'\0'));
    for (char16_t& c : line) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return line;
}

// UTF-8 bytes to text, U+FFFD for a byte that is not UTF-8 (the conversion file names use).
std::u16string utf8Text(std::string_view bytes) { return hikyaku::fileNameText(bytes); }

// The longest start of `text` whose code page 932 form has at most `limit` bytes: what the
// profile reader returns, whatever the file's own encoding. A character without a form
// there counts as its "?".
std::u16string cutToProfileLimit(const std::u16string& text, std::size_t limit) {
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::size_t width = pair ? 1 : hikyaku::cp932::encodeChar(c).length;
        if (bytes + width > limit) break;
        bytes += width;
        i += pair ? 2 : 1;
    }
    return text.substr(0, i);
}

}  // namespace

std::u16string IniFilePathText() { return settings_io::pathText(IniFilePath); }

std::u16string ReadIniValue(const std::u16string& section, const std::u16string& key) {
    if (IniFilePath.empty()) return {};
    std::string file;
    if (settings_io::readWholeFile(IniFilePath, file) != settings_io::ReadResult::Read) return {};
    const profile::Encoding encoding = profile::fileEncoding(file);
    const auto raw = profile::findProfileValue(file, encoded(section, encoding),
                                               encoded(key, encoding), encoding);
    if (!raw) return {};
    if (encoding == profile::Encoding::Cp932) {
        return hikyaku::cp932::decode(profile::profileValueAsRead(*raw, ProfileValueLimit));
    }
    return cutToProfileLimit(utf8Text(profile::profileValueText(*raw)), ProfileValueLimit);
}

void WriteIniValue(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value) {
    const bool written = writeValue(IniFilePath, withoutNulAndBreaks(section),
                                    withoutNulAndBreaks(key), withoutNulAndBreaks(value));
    if (written) return;
    ui::services().messageBox({IniFilePathText() + u" ファイルの書き込み時にエラーが発生しました。",
                               u"返信 - " + std::u16string(ApplicationTitle),
                               ui::MessageIcon::Exclamation});
}

std::u16string SettingsFileProblem() {
    if (IniFilePath.empty()) return {};
    std::string ignored;
    const std::u16string name = u"設定ファイル " + IniFilePathText();
    switch (settings_io::readWholeFile(IniFilePath, ignored)) {
        case settings_io::ReadResult::Read:
        case settings_io::ReadResult::Missing:
            return {};
        case settings_io::ReadResult::NotRegular:
            return name + u" は通常のファイルではないため、読みませんでした。設定は空です。";
        case settings_io::ReadResult::TooLarge:
            return name + u" は大きすぎる (16 MiB を超える) ため、読みませんでした。設定は空です。";
        case settings_io::ReadResult::Unreadable:
            break;
    }
    return name + u" を読み込めませんでした。設定は空です。";
}

}  // namespace tansaku
