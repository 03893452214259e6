// SPDX-License-Identifier: MIT
#pragma once
// A whole regular file read in pieces, for the encoders that turn files into base64, and
// a regular file kept open to be read a piece at a time while it is sent.
// One implementation per platform: file_pieces_posix.cpp and file_pieces_win32.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hikyaku {

// Changed: the bytes read are not as many as the size at open. The file was truncated or
// grew meanwhile (or, like the files of /proc and /sys, it never had the size it
// reports), and what was read matches no state of it.
enum class ReadResult { Read, Failed, Changed };

// Opens the file named by `path` (text), refuses anything that is not a regular file
// (a folder, a device, a pipe), hands its size to `onSize`, then every piece of
// `pieceSize` bytes, the last one shorter, to `onPiece`: every piece but the last is
// whole even when the system's reads come back short. Failed when the file cannot be
// opened or read; the callbacks' exceptions pass through, with the file closed.
ReadResult readFilePieces(
    const std::u16string& path, std::size_t pieceSize,
    const std::function<void(std::uint64_t size)>& onSize,
    const std::function<void(const std::uint8_t* bytes, std::size_t count)>& onPiece);

// The characters that end a folder's name in a path: "/" on POSIX; "\\" and "/" on
// Windows.
std::u16string_view pathSeparators();

// What a path names, for the checks made before anything is read.
enum class PathKind {
    Regular,     // a regular file that can be opened for reading
    Missing,     // nothing of that name, or a folder on the way is missing
    Folder,      // a folder
    Other,       // a device, a pipe, a socket
    Unreadable,  // it exists but cannot be opened or looked at
};
// `size`, when given, receives the size of a regular file (else 0).
PathKind lookAtPath(const std::u16string& path, std::uint64_t* size = nullptr);

// A regular file opened once and read from the start, a piece at a time, for as long as
// it stays open (moved, never copied).
class OpenedFile {
  public:
    enum class Opened {
        Ok,
        Failed,      // cannot be opened or looked at
        TooMany,     // the process may not keep another file open
        NotRegular,  // a folder, a device, a pipe
        NotItsSize,  // it does not end where its size says (the files of /proc and /sys)
    };

    OpenedFile() = default;
    ~OpenedFile();
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    Opened open(const std::u16string& path);
    std::uint64_t size() const { return size_; }
    // Fills `bytes` with up to `count` bytes, fewer only at the end of the file; the
    // count read, or -1 when the file cannot be read.
    long long read(std::uint8_t* bytes, std::size_t count);
    // Whether its size and modification time are still those it had when opened.
    bool unchanged() const;
    void close();

  private:
    // The file descriptor (POSIX) or the file handle (Windows); -1 when closed.
    std::intptr_t fd_ = -1;
    std::uint64_t size_ = 0;
    long long modifiedSeconds_ = 0;
    long modifiedNanoseconds_ = 0;
};

}  // namespace hikyaku
