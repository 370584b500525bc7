/*
 * Opens a name first and judges it afterwards: the descriptor from open or openat goes straight to
 * a check with fstat, so the verdict holds for the very file that was opened, even if the name is
 * replaced meanwhile. The check owns the descriptor until it passes and closes it on refusal.
 * Reading a whole file builds on the same opening and runs to the end of the stream, not to the
 * size fstat gave.
 */
#include "platform/regular_file.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Non-blocking only for the open itself: a FIFO without a writer would hold
// it for ever. Once the descriptor is known to be a regular file it is made
// an ordinary one again.
int CheckedRegular(int fd)
{
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        // close may change errno itself, so the reason is stored only after it.
        errno = why;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

int OpenFlags(int flags, LinkRule links)
{
    return flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == LinkRule::Refuse ? O_NOFOLLOW : 0);
}

}  // namespace

int OpenRegularFile(const char* path, int flags, LinkRule links, mode_t mode)
{
    return CheckedRegular(::open(path, OpenFlags(flags, links), mode));
}

int OpenRegularFileAt(int folder, const char* name, int flags, LinkRule links, mode_t mode)
{
    return CheckedRegular(::openat(folder, name, OpenFlags(flags, links), mode));
}

bool ReadRegularFile(const QString& path, uint64_t limit, QByteArray& bytes, LinkRule links)
{
    bytes.clear();
    const QByteArray native = NativePath(path);
    if (native.isEmpty()) return false;
    const int fd = OpenRegularFile(native.constData(), O_RDONLY, links);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= limit) {
        try {
            // One byte more than the size shows a file that grew while it was read.
            const uint64_t largest = uint64_t(std::numeric_limits<qsizetype>::max()) / 2;
            // The added one would wrap to 0 for a limit of UINT64_MAX, so the limit is first held
            // to half the range of qsizetype.
            const qsizetype cap = static_cast<qsizetype>(std::min(limit, largest) + 1);
            bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
            qsizetype done = 0;
            for (;;) {
                const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ok = n == 0;
                    break;
                }
                done += n;
                if (done == bytes.size()) {
                    if (static_cast<uint64_t>(done) > limit) break;
                    // With a limit of 1000, a 100-byte file that keeps growing takes buffers of
                    // 101, 202, 404, 808 and 1001 bytes; filling the last one proves it too large.
                    bytes.resize(std::min<qsizetype>(done * 2, cap));
                }
            }
            bytes.resize(done);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace quorvel
