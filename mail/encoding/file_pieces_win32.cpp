#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <memory>

#include "mail/encoding/file_pieces.h"

namespace hikyaku {

ReadResult readFilePieces(const std::u16string& path, std::size_t pieceSize,
                          const std::function<void(std::uint64_t)>& onSize,
                          const std::function<void(const std::uint8_t*, std::size_t)>& onPiece) {
    // The name goes to the system as it is, in UTF-16: no code page in between.
    if (path.empty() || path.find(u'\0') != std::u16string::npos) return ReadResult::Failed;
    HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // A folder fails here too: opening one needs backup semantics.
    if (file == INVALID_HANDLE_VALUE) return ReadResult::Failed;
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{file};
    // Devices (NUL, CON, COM1, also as "x\NUL.txt") and pipes are no files.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadResult::Failed;
    const std::uint64_t size =
        static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    onSize(size);
    std::uint64_t total = 0;

    auto piece = std::make_unique<std::uint8_t[]>(pieceSize);
    for (;;) {
        std::size_t got = 0;
        while (got < pieceSize) {
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(pieceSize - got, 1u << 30));
            DWORD read = 0;
            if (!::ReadFile(file, piece.get() + got, want, &read, nullptr))
                return ReadResult::Failed;
            if (read == 0) break;
            got += read;
        }
        total += got;
        // Past the size at open: the file grew, and what follows belongs to no state.
        if (total > size) return ReadResult::Changed;
        if (got == 0) break;
        onPiece(piece.get(), got);
        if (got < pieceSize) break;
    }
    return total == size ? ReadResult::Read : ReadResult::Changed;
}

}  // namespace hikyaku
