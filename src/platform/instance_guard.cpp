#include "platform/instance_guard.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// A folder descriptor, closed with the object.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { const int f = fd; fd = -1; return f; }
};

// A folder only we can enter: ours, a real directory, no access for group or others.
bool IsPrivateFolder(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

int OpenFolder(const QByteArray& path, bool followLink)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// $XDG_RUNTIME_DIR, when it names a private folder of ours. It may be a link
// (the user's own setting); what it leads to must be ours.
int OpenRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/')) return -1;
    Fd fd(OpenFolder(runtime, true));
    if (fd.fd < 0 || !IsPrivateFolder(fd.fd)) return -1;
    return fd.release();
}

QByteArray FallbackPath()
{
    QByteArray base = qgetenv("TMPDIR");
    if (!base.startsWith('/')) base = "/tmp";
    while (base.size() > 1 && base.endsWith('/')) base.chop(1);
    return base + "/quorvel-" + QByteArray::number(static_cast<qulonglong>(::geteuid()));
}

// Our private folder under the temporary folder, made when missing. Whatever
// stands there under that name and is not a folder of ours (a link, another
// user's folder) is refused, never followed.
int OpenFallbackFolder()
{
    const QByteArray path = FallbackPath();
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
    Fd fd(OpenFolder(path, false));
    if (fd.fd < 0) return -1;
    struct stat st;
    if (::fstat(fd.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return -1;
    // Ours, so ours to make private again.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.fd, 0700) != 0) return -1;
    return fd.release();
}

// The lock file inside a folder; never through a link, only a regular file.
int OpenLockFile(int folder, const QByteArray& name)
{
    if (folder < 0) return -1;
    const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool AcquireSingleInstance(const QString& name, GuardWait wait, GuardShare share)
{
    const QByteArray file = QFile::encodeName(name + QStringLiteral(".lock"));
    int fd = -1;
    {
        Fd runtime(OpenRuntimeFolder());
        fd = OpenLockFile(runtime.fd, file);
    }
    if (fd < 0) {
        Fd fallback(OpenFallbackFolder());
        fd = OpenLockFile(fallback.fd, file);
    }
    // Nowhere to keep a lock: a start without the guard beats no start at all.
    if (fd < 0) return true;
    for (;;) {
        const int kind = share == GuardShare::Shared ? LOCK_SH : LOCK_EX;
        if (::flock(fd, wait == GuardWait::Yes ? kind : kind | LOCK_NB) == 0) return true;  // fd stays open
        if (errno == EINTR) continue;
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
}

}  // namespace quorvel
