// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "base/text/file_names.h"
#include "mail/encoding/file_pieces.h"

namespace hikyaku {

ReadResult readFilePieces(const std::u16string& path, std::size_t pieceSize,
                          const std::function<void(std::uint64_t)>& onSize,
                          const std::function<void(const std::uint8_t*, std::size_t)>& onPiece) {
    std::string name = platformFileName(path);
    // An embedded NUL would end the C string early and open another file than the one named.
    if (name.empty() || name.find('\0') != std::string::npos) return ReadResult::Failed;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ReadResult::Failed;
    // Closes the descriptor on each return below and when a callback throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asked of the descriptor, not the path, so type and size belong to the file really opened,
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Failed;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The caller hears the size before any data is read, so both callbacks may have run by the
    // time Failed or Changed is returned.
    onSize(size);
    std::uint64_t total = 0;

    auto piece = std::make_unique<std::uint8_t[]>(pieceSize);
    for (;;) {
        std::size_t got = 0;
        // read() may return less than asked; the piece is filled up here because a caller that
        // encodes base64 piece by piece would otherwise get padding in the middle.
        while (got < pieceSize) {
            ssize_t r = ::read(fd, piece.get() + got, pieceSize - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return ReadResult::Failed;
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        total += got;
        // Past the size at open: the file grew, and what follows belongs to no state.
        if (total > size) return ReadResult::Changed;
        // Reached when the size is a multiple of pieceSize, or zero: 8 bytes in pieces of 4 give
        // 4, 4 and then 0, and no empty piece is handed out.
        if (got == 0) break;
        onPiece(piece.get(), got);
        // A short piece means that read() has already reported the end of the file.
        if (got < pieceSize) break;
    }
    return total == size ? ReadResult::Read : ReadResult::Changed;
}

OpenedFile::~OpenedFile() { close(); }

// The members' initializers run first, so fd_ is -1 and the close() inside the assignment has
// nothing to close.
OpenedFile::OpenedFile(OpenedFile&& other) noexcept { *this = std::move(other); }

// Closes the file held so far, then takes over the descriptor; the source is left with -1, so its
// destructor does not close what now belongs here.
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        modifiedSeconds_ = other.modifiedSeconds_;
        modifiedNanoseconds_ = other.modifiedNanoseconds_;
    }
    return *this;
}

OpenedFile::Opened OpenedFile::open(const std::u16string& path) {
    close();
    std::string name = platformFileName(path);
    if (name.empty() || name.find('\0') != std::string::npos) return Opened::Failed;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // errno is read before any other call can overwrite it. EMFILE is the limit of the process,
    // ENFILE that of the whole system.
    if (fd < 0) return errno == EMFILE || errno == ENFILE ? Opened::TooMany : Opened::Failed;
    fd_ = fd;
    struct stat st {};
    // From here on fd_ owns the descriptor, so each refusal closes it before returning its reason.
    if (::fstat(fd, &st) != 0) return close(), Opened::Failed;
    if (!S_ISREG(st.st_mode)) return close(), Opened::NotRegular;
    size_ = static_cast<std::uint64_t>(st.st_size);
    modifiedSeconds_ = st.st_mtim.tv_sec;
    modifiedNanoseconds_ = st.st_mtim.tv_nsec;
    // Its last byte must be where the size says, and nothing after it: a file that is
    // not its size is refused now rather than halfway through the data.
    unsigned char byte;
    const auto end = static_cast<off_t>(size_);
    // With a size of 10, the byte at offset 9 must exist and offset 10 must give nothing; an empty
    // file has only the second check. pread() leaves the file offset alone, so read() still starts
    // at the first byte.
    const ssize_t last = size_ > 0 ? ::pread(fd, &byte, 1, end - 1) : 1;
    const ssize_t past = ::pread(fd, &byte, 1, end);
    if (last < 0 || past < 0) return close(), Opened::Failed;
    if (last != 1 || past != 0) return close(), Opened::NotItsSize;
    return Opened::Ok;
}

// Continues where the previous call stopped, by the descriptor's own offset. After -1, bytes
// already fetched by this call are not reported.
long long OpenedFile::read(std::uint8_t* bytes, std::size_t count) {
    if (fd_ < 0) return -1;
    std::size_t got = 0;
    while (got < count) {
        const ssize_t r = ::read(static_cast<int>(fd_), bytes + got, count - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

// Compares a fresh fstat() with what open() stored; a closed file counts as changed.
bool OpenedFile::unchanged() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(static_cast<int>(fd_), &st) == 0 &&
           static_cast<std::uint64_t>(st.st_size) == size_ &&
           st.st_mtim.tv_sec == modifiedSeconds_ && st.st_mtim.tv_nsec == modifiedNanoseconds_;
}

// Resetting fd_ makes a second call harmless; the size and time stay as they were.
void OpenedFile::close() {
    if (fd_ >= 0) ::close(static_cast<int>(fd_));
    fd_ = -1;
}

PathKind lookAtPath(const std::u16string& path, std::uint64_t* size) {
    if (size) *size = 0;
    const std::string name = platformFileName(path);
    if (name.empty() || name.find('\0') != std::string::npos) return PathKind::Missing;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // ENOTDIR means that a part on the way is not a folder, so the name cannot exist.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreadable;
    struct stat st {};
    const int rc = ::fstat(fd, &st);
    ::close(fd);
    // The descriptor is already closed here, so no return below can leak it.
    if (rc != 0) return PathKind::Unreadable;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    if (!S_ISREG(st.st_mode)) return PathKind::Other;
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return PathKind::Regular;
}

std::u16string_view pathSeparators() { return u"/"; }

}  // namespace hikyaku
