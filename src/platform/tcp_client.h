#pragma once
// A TCP client socket that never blocks past a deadline.

#include <chrono>
#include <cstddef>
#include <string>

namespace quorvel {

class TcpClient {
public:
    using Clock = std::chrono::steady_clock;

    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves host (getaddrinfo, so /etc/hosts counts) and connects to the
    // first address that answers, the lookup included, before the deadline.
    // A cancelFd that turns readable (>= 0) ends the attempt at once.
    bool Connect(const std::string& host, int port, Clock::time_point deadline, int cancelFd = -1);
    // Sends every byte or fails; a peer that stops reading runs into the deadline.
    bool SendAll(const std::string& bytes, Clock::time_point deadline);
    // Waits up to pollMs for data; true when a read would not block.
    bool WaitReadable(int pollMs);
    // One non-blocking read: bytes read, 0 at end of stream, -1 on error,
    // -2 when nothing is there yet.
    long ReadSome(char* buffer, std::size_t size);
    void Close();

    // Whether fd (>= 0) is readable now.
    static bool Readable(int fd);

private:
    int fd_ = -1;
};

}  // namespace quorvel
