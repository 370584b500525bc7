/*
 * Opens a TCP connection to a host by name or address and moves bytes over it. Connect resolves
 * the host, tries its addresses in turn and keeps the first socket that connects in fd_, which
 * sending, waiting and reading share and fail without. That socket is non-blocking, so the waiting
 * is done in poll. A caller's descriptor turning readable cancels a lookup or connect, but not
 * SendAll.
 */
#include "platform/tcp_client.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvel {

namespace {

// Rounds down, so 0.9 ms left gives 0 and counts as expired. The cap keeps the value within an int
// for poll: two hours left (7200000) gives 1000000.
int MillisecondsLeft(TcpClient::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TcpClient::Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1000000 ? 1000000 : static_cast<int>(left);
}

struct AddrInfoDeleter {
    void operator()(addrinfo* a) const { ::freeaddrinfo(a); }
};

// One lookup, shared by the thread that runs it and the caller, who may stop
// waiting: whoever lets go last frees the result.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = EAI_FAIL;
    addrinfo* result = nullptr;
    ~Lookup()
    {
        if (result) ::freeaddrinfo(result);
    }
};

// getaddrinfo has no deadline of its own (the resolver's timeouts can add up to
// minutes), so a name is looked up on a thread the caller leaves at the deadline.
addrinfo* Resolve(const std::string& host, int port, TcpClient::Clock::time_point deadline, int cancelFd)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);
    // An address literal needs no resolver, nor a thread.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const int literal = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (literal == 0) return found;
    // EAI_NONAME here means the host is no literal, so it goes on to the resolver; any other error
    // ends the lookup.
    if (literal != EAI_NONAME) return nullptr;
    hints.ai_flags = 0;

    auto lookup = std::make_shared<Lookup>();
    try {
        // Captures copies, as the detached thread may still run after the caller has returned.
        std::thread([lookup, host, service, hints] {
            addrinfo* result = nullptr;
            const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->status = status;
            lookup->result = status == 0 ? result : nullptr;
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::exception&) {
        return nullptr;  // no thread to be had: no lookup either
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // In short steps, so that a cancel is seen soon.
    while (!lookup->done) {
        const auto step = std::min(deadline, TcpClient::Clock::now() + std::chrono::milliseconds(20));
        lookup->finished.wait_until(lock, step, [&] { return lookup->done; });
        if (lookup->done) break;
        if (TcpClient::Clock::now() >= deadline || TcpClient::Readable(cancelFd)) return nullptr;
    }
    if (lookup->status != 0) return nullptr;
    found = lookup->result;
    // Ownership passes to the caller; left in place, the list would be freed a second time by
    // ~Lookup.
    lookup->result = nullptr;
    return found;
}

}  // namespace

TcpClient::~TcpClient()
{
    Close();
}

void TcpClient::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TcpClient::Readable(int fd)
{
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    // Only looks, without waiting or reading, so a cancel signal stays visible to later checks. A
    // hang-up counts too.
    return ::poll(&p, 1, 0) == 1;
}

bool TcpClient::Connect(const std::string& host, int port, Clock::time_point deadline, int cancelFd)
{
    // An earlier connection is dropped even when the new arguments are then refused.
    Close();
    if (host.empty() || port <= 0 || port > 65535) return false;
    std::unique_ptr<addrinfo, AddrInfoDeleter> list(Resolve(host, port, deadline, cancelFd));
    if (!list) return false;

    for (addrinfo* a = list.get(); a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
            int r;
            do {
                // The time left is taken anew after each signal, so interruptions cannot stretch
                // the deadline.
                r = ::poll(p, cancelFd >= 0 ? 2 : 1, MillisecondsLeft(deadline));
            } while (r < 0 && errno == EINTR);
            // Cancel wins even when the socket became ready in the same poll.
            if (cancelFd >= 0 && p[1].revents != 0) {
                ::close(fd);
                return false;
            }
            int error = 0;
            socklen_t len = sizeof error;
            // A refused connect also wakes poll; only SO_ERROR tells it from success.
            connected = r == 1 && p[0].revents != 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        if (connected) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
        // One deadline covers the whole list, so a silent address can use up the time of those
        // after it.
        if (MillisecondsLeft(deadline) == 0) break;
    }
    return false;
}

// On false, part of the bytes may already have gone out. The deadline is checked only when the
// socket takes no more.
bool TcpClient::SendAll(const std::string& bytes, Clock::time_point deadline)
{
    if (fd_ < 0) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = MillisecondsLeft(deadline);
            if (left == 0) return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, left);
            continue;
        }
        return false;
    }
    return true;
}

bool TcpClient::WaitReadable(int pollMs)
{
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, pollMs);
    // Hang-up and error count as readable, so that the next ReadSome reports them. A timeout and
    // an interrupting signal both give false.
    return r == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Returns the count read, 0 once the peer has closed, -2 when nothing is waiting yet, -1 on error
// or without a connection. A size of 0 would also give 0 and look like a close.
long TcpClient::ReadSome(char* buffer, std::size_t size)
{
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        return -1;
    }
}

}  // namespace quorvel
