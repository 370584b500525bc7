/*
 * Stands in for a web server: the constructor binds a loopback socket and starts one thread, which
 * accepts a client, stores its request and then acts out the chosen behaviour. The test thread
 * gets the address from Url() and reads back what was sent through Request(), which waits on
 * thread_done_. Stop(), also run by the destructor, wakes and joins the thread.
 */
#pragma once
// A one-connection HTTP peer on loopback for the update tests: it records the
// request and answers as told.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace quorvel::test {

// Accepts one connection, records the request, then plays its part.
class LoopbackServer {
public:
    enum class Behaviour { Reply, ReplyInPieces, AcceptAndIdle, ReplyThenIdle };

    // family AF_INET6 listens on ::1; Listening() says whether the machine let it.
    LoopbackServer(std::string reply, Behaviour behaviour = Behaviour::Reply, int family = AF_INET)
        : reply_(std::move(reply)), behaviour_(behaviour), family_(family)
    {
        listen_ = ::socket(family, SOCK_STREAM, 0);
        sockaddr_storage storage{};
        socklen_t len;
        if (family == AF_INET6) {
            auto* addr = reinterpret_cast<sockaddr_in6*>(&storage);
            addr->sin6_family = AF_INET6;
            addr->sin6_addr = in6addr_loopback;
            len = sizeof *addr;
        } else {
            auto* addr = reinterpret_cast<sockaddr_in*>(&storage);
            addr->sin_family = AF_INET;
            addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *addr;
        }
        // The port in the zeroed address is 0, so the system picks a free one and parallel tests
        // do not collide.
        listening_ = ::bind(listen_, reinterpret_cast<sockaddr*>(&storage), len) == 0 && ::listen(listen_, 1) == 0;
        if (family != AF_INET6) {
            EXPECT_TRUE(listening_);
        }
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&storage), &len);
        // Read back before the thread starts, so Url() is valid once the constructor returns.
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    bool Listening() const { return listening_; }
    // Whether a connection came at all.
    bool Served() const { return served_; }

    ~LoopbackServer()
    {
        Stop();
        ::close(listen_);
    }

    // Ends the server's part; Served() is final after it.
    void Stop()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        // The check lets a test call Stop() itself and the destructor call it again.
        if (thread_.joinable()) thread_.join();
    }

    std::string Url(const std::string& path = "/files/quorvel.dat") const
    {
        const char* host = family_ == AF_INET6 ? "[::1]" : "127.0.0.1";
        return std::string("http://") + host + ":" + std::to_string(port_) + path;
    }
    std::string Request() const
    {
        // Blocks until a request is in or accept() has failed; with no client that takes a Stop()
        // from another thread.
        thread_done_.wait(false);
        return request_;
    }

private:
    void Serve()
    {
        const int client = ::accept(listen_, nullptr, nullptr);
        if (client < 0) {
            thread_done_ = true;
            thread_done_.notify_all();
            return;
        }
        served_ = true;
        char chunk[512];
        // A request may arrive in several chunks; the blank line ends its headers. A client that
        // hangs up earlier leaves a partial request.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request_.append(chunk, static_cast<std::size_t>(n));
        }
        // Set before the reply goes out. request_ is not written after this, so Request() reads it
        // without a lock.
        thread_done_ = true;
        thread_done_.notify_all();
        switch (behaviour_) {
        // MSG_NOSIGNAL turns a client that has already hung up into a failed send instead of a
        // SIGPIPE that ends the test program.
        case Behaviour::Reply:
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            break;
        case Behaviour::ReplyInPieces:
            // One byte per send with a 2 ms pause: a reply of 500 bytes takes at least a second.
            for (char c : reply_) {
                ::send(client, &c, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            break;
        case Behaviour::ReplyThenIdle:
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            [[fallthrough]];
        case Behaviour::AcceptAndIdle:
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        }
        ::close(client);
    }

    std::string reply_;
    Behaviour behaviour_;
    int family_;
    bool listening_ = false;
    std::atomic<bool> served_{false};
    int listen_ = -1;
    int port_ = 0;
    std::string request_;
    std::atomic<bool> stop_{false};
    mutable std::atomic<bool> thread_done_{false};
    std::thread thread_;
};


}  // namespace quorvel::test
