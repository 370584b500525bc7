#include "platform/instance_guard.h"

#include "platform/regular_file.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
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
// Anything else at its name (a FIFO, a folder, a link) leaves this folder
// without a lock: the caller tries the next place.
int OpenLockFile(int folder, const QByteArray& name)
{
    if (folder < 0) return -1;
    return OpenRegularFileAt(folder, name.constData(), O_RDWR | O_CREAT, LinkRule::Refuse, 0600);
}

// The folder of the lock last opened, for the socket beside it.
QByteArray guardFolder;

constexpr char kShowAnswer[] = "ok\n";
// "show " and the longest length: what a first line may hold.
constexpr int kLongestRequestLine = 5 + 4;

// The peer of a connected local socket runs as our user.
bool PeerIsOurUser(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && len == sizeof peer &&
           peer.uid == ::geteuid();
}

bool FillAddress(const QByteArray& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Waits for bytes to read until `deadline` (monotonic ms); false when none came.
bool WaitToRead(int fd, qint64 deadline)
{
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 left = deadline - (qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

qint64 DeadlineIn(int ms)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000 + ms;
}

// Reads `size` bytes, or up to and with `stop` when that comes first, until
// the deadline; what was read, or nothing when the peer closed or time ran out.
QByteArray ReadUntil(int fd, qsizetype size, char stop, qint64 deadline)
{
    QByteArray got;
    while (got.size() < size) {
        if (!WaitToRead(fd, deadline)) return {};
        char c[64];
        // A line is read a byte at a time, so nothing after it is taken.
        const size_t want = stop ? 1 : static_cast<size_t>(std::min<qsizetype>(size - got.size(), sizeof c));
        const ssize_t n = ::read(fd, c, want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return {};
        got.append(c, n);
        if (stop && c[0] == stop) break;
    }
    return got;
}

bool WriteAll(int fd, const QByteArray& text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.constData() + done, static_cast<size_t>(text.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Connects `fd` to the socket at `path` only when that is a socket of ours
// (not a link) in a private folder of ours. The checks are made on what was
// opened, and the connection goes to that same inode through its descriptor,
// so nothing put at the name in between is reached; without /proc, by the name.
bool ConnectToOurSocket(int fd, const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || slash + 1 == path.size()) return false;
    // The folder may be reached through a link (XDG_RUNTIME_DIR may be one); it must be ours alone.
    Fd folder(OpenFolder(slash == 0 ? QByteArray("/") : path.left(slash), true));
    if (folder.fd < 0 || !IsPrivateFolder(folder.fd)) return false;
    Fd socketFile(::openat(folder.fd, path.constData() + slash + 1, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (socketFile.fd < 0 || ::fstat(socketFile.fd, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    sockaddr_un address;
    if (FillAddress("/proc/self/fd/" + QByteArray::number(socketFile.fd), address) &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != ENOENT || !FillAddress(path, address)) return false;
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

QByteArray ShowRequestSocketPath(const QString& name)
{
    if (guardFolder.isEmpty()) return {};
    const QByteArray path = guardFolder + '/' + QFile::encodeName(name + QStringLiteral(".sock"));
    sockaddr_un address;
    return FillAddress(path, address) ? path : QByteArray();
}

int ListenForShowRequests(const QByteArray& path)
{
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    // Whatever socket stands there is a stale one: the guard is ours.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return -1;
        ::unlink(path.constData());
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.fd < 0) return -1;
    // Made private from the start, not after a moment of the umask's mode.
    const mode_t mask = ::umask(0177);
    const bool bound = ::bind(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound) return -1;
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd.fd, 4) != 0) {
        ::unlink(path.constData());
        return -1;
    }
    return fd.release();
}

QByteArray ShowRequestText(const QByteArray& file)
{
    if (file.isEmpty()) return QByteArrayLiteral("show\n");
    if (!IsShowRequestFile(file)) return {};
    return "show " + QByteArray::number(file.size()) + '\n' + file;
}

int ShowRequestFileLength(const QByteArray& line)
{
    if (line == "show") return 0;
    if (!line.startsWith("show ") || line.size() > kLongestRequestLine) return -1;
    const QByteArray digits = line.mid(5);
    // Only the plain form: digits, no sign, no leading zero.
    if (digits.isEmpty() || digits[0] == '0') return -1;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
    }
    const int length = digits.toInt();
    return length <= kShowRequestFileLimit ? length : -1;
}

bool IsShowRequestFile(const QByteArray& file)
{
    return file.startsWith('/') && file.size() <= kShowRequestFileLimit && !file.contains('\0');
}

bool TakeShowRequest(int listenFd, QByteArray* file)
{
    Fd client(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.fd < 0) return false;
    return AnswerShowRequest(client.fd, file);
}

bool AnswerShowRequest(int clientFd, QByteArray* file, int readLimitMs)
{
    if (!ReadShowRequest(clientFd, file, readLimitMs)) return false;
    ConfirmShowRequest(clientFd);
    return true;
}

void ConfirmShowRequest(int clientFd)
{
    WriteAll(clientFd, QByteArray(kShowAnswer));
}

bool ReadShowRequest(int clientFd, QByteArray* file, int readLimitMs)
{
    if (!PeerIsOurUser(clientFd)) return false;
    // The whole request within the limit: nobody is waited for longer.
    const qint64 deadline = DeadlineIn(readLimitMs);
    QByteArray line = ReadUntil(clientFd, kLongestRequestLine + 1, '\n', deadline);
    if (!line.endsWith('\n')) return false;
    line.chop(1);
    const int length = ShowRequestFileLength(line);
    if (length < 0) return false;
    const QByteArray name = length > 0 ? ReadUntil(clientFd, length, 0, deadline) : QByteArray();
    if (name.size() != length || (length > 0 && !IsShowRequestFile(name))) return false;
    if (file) *file = name;
    return true;
}

struct ShowRequestServer::State {
    int listenFd = -1;
    std::function<void(const QByteArray&, ShowRequestServer::Handled)> taken;
    int readLimitMs = kShowRequestReadLimitMs;
    int wake[2] = {-1, -1};  // a byte here ends the accepting thread
    std::thread acceptor;

    struct Client {
        int fd = -1;  // -1 once its thread closed it
        std::thread thread;
        bool done = false;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::list<Client> clients;  // under lock
    int active = 0;             // under lock: clients not yet done
    bool stopping = false;      // under lock

    void Accept();
    void Serve(std::list<Client>::iterator client);
    // Joins the threads of the clients that are done; under lock.
    void Reap();
};

void ShowRequestServer::State::Reap()
{
    for (auto it = clients.begin(); it != clients.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        if (it->thread.joinable()) it->thread.join();
        it = clients.erase(it);
    }
}

void ShowRequestServer::State::Accept()
{
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents != 0 || (p[0].revents & (POLLERR | POLLNVAL)) != 0) return;
        std::unique_lock<std::mutex> guard(lock);
        // Past the bound the next clients wait in the backlog for a free place.
        changed.wait(guard, [this] { return stopping || active < kShowRequestClients; });
        if (stopping) return;
        Reap();
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;  // taken back by its sender, or nothing after all
        const auto client = clients.insert(clients.end(), Client{fd, {}, false});
        try {
            client->thread = std::thread([this, client] { Serve(client); });
            ++active;
        } catch (const std::system_error&) {
            ::close(fd);
            clients.erase(client);
        }
    }
}

void ShowRequestServer::State::Serve(std::list<Client>::iterator client)
{
    QByteArray file;
    if (ReadShowRequest(client->fd, &file, readLimitMs) && taken) {
        // The handler may run on another thread after this server is gone:
        // it shares only this small record.
        struct Done {
            std::mutex lock;
            std::condition_variable changed;
            bool handled = false;
        };
        const auto done = std::make_shared<Done>();
        taken(file, [done] {
            std::lock_guard<std::mutex> guard(done->lock);
            done->handled = true;
            done->changed.notify_all();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowRequestHandleLimitMs);
        std::unique_lock<std::mutex> guard(done->lock);
        // In short steps, so that the server's end is never waited for long.
        while (!done->handled && std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> state(lock);
                if (stopping) break;
            }
            done->changed.wait_for(guard, std::chrono::milliseconds(20));
        }
        guard.unlock();
        ConfirmShowRequest(client->fd);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        ::close(client->fd);
        client->fd = -1;
    }
    std::lock_guard<std::mutex> guard(lock);
    client->done = true;
    --active;
    changed.notify_all();
}

ShowRequestServer::ShowRequestServer(int listenFd, std::function<void(const QByteArray& file, Handled handled)> taken,
                                     int readLimitMs)
    : state_(std::make_unique<State>())
{
    state_->listenFd = listenFd;
    state_->taken = std::move(taken);
    state_->readLimitMs = readLimitMs;
    if (listenFd < 0 || ::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    try {
        state_->acceptor = std::thread([state = state_.get()] { state->Accept(); });
    } catch (const std::system_error&) {
    }
}

ShowRequestServer::~ShowRequestServer()
{
    State& s = *state_;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.stopping = true;
        // A client still read from is ended now, not at its limit.
        for (const State::Client& client : s.clients) {
            if (client.fd >= 0) ::shutdown(client.fd, SHUT_RDWR);
        }
    }
    s.changed.notify_all();
    if (s.wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &byte, 1);
    }
    if (s.acceptor.joinable()) s.acceptor.join();
    // No thread is added any more; each ends soon after its shutdown.
    for (State::Client& client : s.clients) {
        if (client.thread.joinable()) client.thread.join();
    }
    for (const int fd : s.wake) {
        if (fd >= 0) ::close(fd);
    }
}

bool ShowRequestServer::Serving() const
{
    return state_->acceptor.joinable();
}

void StopListeningForShowRequests(int listenFd, const QByteArray& path)
{
    if (listenFd < 0) return;
    ::close(listenFd);
    if (!path.isEmpty()) ::unlink(path.constData());
}

bool SendShowRequest(const QByteArray& path, const QByteArray& file, int timeoutMs)
{
    const QByteArray request = ShowRequestText(file);
    if (request.isEmpty()) return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0 || !ConnectToOurSocket(fd.fd, path)) return false;
    // The other end must be our own user's program too.
    if (!PeerIsOurUser(fd.fd)) return false;
    return WriteAll(fd.fd, request) &&
           ReadUntil(fd.fd, sizeof kShowAnswer - 1, 0, DeadlineIn(timeoutMs)) == kShowAnswer;
}

bool AcquireSingleInstance(const QString& name, GuardWait wait, GuardShare share)
{
    const QByteArray file = QFile::encodeName(name + QStringLiteral(".lock"));
    int fd = -1;
    {
        Fd runtime(OpenRuntimeFolder());
        fd = OpenLockFile(runtime.fd, file);
        if (fd >= 0) guardFolder = qgetenv("XDG_RUNTIME_DIR");
    }
    if (fd < 0) {
        Fd fallback(OpenFallbackFolder());
        fd = OpenLockFile(fallback.fd, file);
        if (fd >= 0) guardFolder = FallbackPath();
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
