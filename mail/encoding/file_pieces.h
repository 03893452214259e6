#pragma once
// A whole regular file read in pieces, for the encoders that turn files into base64.
// One implementation per platform: file_pieces_posix.cpp and file_pieces_win32.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

}  // namespace hikyaku
