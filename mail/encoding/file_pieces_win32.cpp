// SPDX-License-Identifier: MIT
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
    // Full sharing lets other programs write, rename or delete the file while it is read; the byte
    // count is therefore checked against the size below.
    HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // A folder fails here too: opening one needs backup semantics.
    if (file == INVALID_HANDLE_VALUE) return ReadResult::Failed;
    // Closes the handle on each return below and when a callback throws.
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{file};
    // Devices (NUL, CON, COM1, also as "x\NUL.txt") and pipes are no files.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadResult::Failed;
    // The cast comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and
    // low 5 give 4294967301.
    const std::uint64_t size =
        static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    // Called before the first read, so the caller can reserve room; it may still get Failed or
    // Changed afterwards.
    onSize(size);
    std::uint64_t total = 0;

    auto piece = std::make_unique<std::uint8_t[]>(pieceSize);
    for (;;) {
        std::size_t got = 0;
        while (got < pieceSize) {
            // ReadFile counts in 32 bits, so a larger request is cut to 1 GiB at a time and the
            // loop fetches the rest.
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(pieceSize - got, 1u << 30));
            DWORD read = 0;
            if (!::ReadFile(file, piece.get() + got, want, &read, nullptr))
                return ReadResult::Failed;
            // Success with zero bytes is how ReadFile reports the end of a file.
            if (read == 0) break;
            got += read;
        }
        total += got;
        // Past the size at open: the file grew, and what follows belongs to no state.
        if (total > size) return ReadResult::Changed;
        // A size that is a multiple of pieceSize ends here, after a round that read nothing; so
        // does an empty file, without a call of onPiece.
        if (got == 0) break;
        onPiece(piece.get(), got);
        if (got < pieceSize) break;
    }
    // Fewer bytes than the size at open mean that the file was cut short meanwhile.
    return total == size ? ReadResult::Read : ReadResult::Changed;
}

}  // namespace hikyaku

namespace hikyaku {

namespace {

// The class keeps the handle as an integer, so its header needs no windows.h. INVALID_HANDLE_VALUE
// is -1 as well, the value that marks a closed file.
HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

bool lookAt(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileInformationByHandle(file, &info) != 0;
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
}

// Joins both halves of the write time into one number, which unchanged() only tests for equality.
long long writtenAt(const BY_HANDLE_FILE_INFORMATION& info) {
    return static_cast<long long>(static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime)
                                      << 32 |
                                  info.ftLastWriteTime.dwLowDateTime);
}

}  // namespace

OpenedFile::~OpenedFile() { close(); }

// fd_ is already -1 from its initializer, so the assignment finds nothing to close.
OpenedFile::OpenedFile(OpenedFile&& other) noexcept { *this = std::move(other); }

// The handle has one owner: the old one is closed first, and the source gets -1 so that its
// destructor leaves the moved handle open. The self-move test keeps an object from closing its own
// file.
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
        size_ = other.size_;
        modifiedSeconds_ = other.modifiedSeconds_;
        modifiedNanoseconds_ = other.modifiedNanoseconds_;
    }
    return *this;
}

OpenedFile::Opened OpenedFile::open(const std::u16string& path) {
    // An object can be opened again; the earlier file is released first, and a failure leaves the
    // object closed.
    close();
    if (path.empty() || path.find(u'\0') != std::u16string::npos) return Opened::Failed;
    HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // GetLastError() is read at once, before another system call can replace the code.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? Opened::TooMany : Opened::Failed;
    // Stored before the checks, so that close() releases the handle in each refusal below.
    fd_ = reinterpret_cast<std::intptr_t>(file);
    // Devices (NUL, CON, COM1) and pipes are no files; a folder does not open without
    // backup semantics, and is refused here should it ever.
    BY_HANDLE_FILE_INFORMATION info{};
    // The type is asked first: a device or pipe is then NotRegular, and does not reach the query
    // for file information, whose failure counts as Failed.
    if (::GetFileType(file) != FILE_TYPE_DISK) return close(), Opened::NotRegular;
    if (!lookAt(file, info)) return close(), Opened::Failed;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return close(), Opened::NotRegular;
    size_ = sizeOf(info);
    modifiedSeconds_ = writtenAt(info);  // the 100 ns ticks of the last write
    modifiedNanoseconds_ = 0;
    return Opened::Ok;
}

// Reads on from the handle's file position, so successive calls walk through the file. A count
// below the one asked for means the end was reached; after -1 the content of the buffer is not to
// be used.
long long OpenedFile::read(std::uint8_t* bytes, std::size_t count) {
    if (fd_ == -1) return -1;
    std::size_t got = 0;
    while (got < count) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
        DWORD read = 0;
        if (!::ReadFile(handleOf(fd_), bytes + got, want, &read, nullptr)) return -1;
        if (read == 0) break;
        got += read;
    }
    return static_cast<long long>(got);
}

// Asks the open handle, not the path, so a rename does not matter. A closed file or a failed query
// gives false.
bool OpenedFile::unchanged() const {
    BY_HANDLE_FILE_INFORMATION info{};
    return fd_ != -1 && lookAt(handleOf(fd_), info) && sizeOf(info) == size_ &&
           writtenAt(info) == modifiedSeconds_;
}

// Does nothing on a closed object, which lets open(), the move assignment and the destructor call
// it unconditionally.
void OpenedFile::close() {
    if (fd_ != -1) ::CloseHandle(handleOf(fd_));
    fd_ = -1;
}

PathKind lookAtPath(const std::u16string& path, std::uint64_t* size) {
    // Set first, so that each result other than Regular leaves 0 there.
    if (size) *size = 0;
    if (path.empty() || path.find(u'\0') != std::u16string::npos) return PathKind::Missing;
    // Backup semantics, so that a folder opens too and can be told apart.
    HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // These codes mean that the name leads nowhere; others, such as a denied access or a
        // sharing conflict, mean that something is there but cannot be opened.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH
                   ? PathKind::Missing
                   : PathKind::Unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = ::GetFileType(file);
    // Both answers are taken while the handle is open and judged after it is closed, so the
    // returns below need no cleanup.
    const bool looked = lookAt(file, info);
    ::CloseHandle(file);
    // Comes before the test of `looked`, because the information query can fail on a device, which
    // should be Other and not Unreadable.
    if (type != FILE_TYPE_DISK) return PathKind::Other;
    if (!looked) return PathKind::Unreadable;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (size) *size = sizeOf(info);
    return PathKind::Regular;
}

// A set of single characters, not a sequence: either one ends a folder's name.
std::u16string_view pathSeparators() { return u"\\/"; }

}  // namespace hikyaku
