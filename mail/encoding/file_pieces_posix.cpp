#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "mail/encoding/file_names.h"
#include "mail/encoding/file_pieces.h"

namespace hikyaku {

ReadResult readFilePieces(const std::u16string& path, std::size_t pieceSize,
                          const std::function<void(std::uint64_t)>& onSize,
                          const std::function<void(const std::uint8_t*, std::size_t)>& onPiece) {
    std::string name = platformFileName(path);
    if (name.empty() || name.find('\0') != std::string::npos) return ReadResult::Failed;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ReadResult::Failed;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::Failed;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    onSize(size);
    std::uint64_t total = 0;

    auto piece = std::make_unique<std::uint8_t[]>(pieceSize);
    for (;;) {
        std::size_t got = 0;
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
        if (got == 0) break;
        onPiece(piece.get(), got);
        if (got < pieceSize) break;
    }
    return total == size ? ReadResult::Read : ReadResult::Changed;
}

}  // namespace hikyaku
