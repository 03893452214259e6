// SPDX-License-Identifier: MIT
#pragma once
// The settings file's few dealings with the file system, one source per platform
// (settings_file_posix.cpp, settings_file_win32.cpp); settings_file.cpp holds what both
// share: the INI format, the encodings, the messages.
//
//   readWholeFile    the bytes of a regular file, never waiting to open it
//   rewriteFile      the file replaced by change(its bytes), the old or the new one on disk
//                    at every moment
//   pathText         a path of this platform as text

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace tansaku::settings_io {

inline constexpr std::size_t largestSettingsFile = 16u << 20;

enum class ReadResult { Read, Missing, NotRegular, Unreadable, TooLarge };

ReadResult readWholeFile(const std::filesystem::path& path, std::string& bytes);

// Reads the file (empty when it is missing), hands its bytes to `change` and writes what
// that returns in their place: beside the old file under another name, then renamed over
// it. The folders of a new file are made. False, with the file as it was, when the file
// is write-protected, is no regular file, cannot be read or cannot be written.
bool rewriteFile(const std::filesystem::path& path,
                 const std::function<std::string(const std::string& before)>& change);

std::u16string pathText(const std::filesystem::path& path);

}  // namespace tansaku::settings_io
