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

    LoopbackServer(std::string reply, Behaviour behaviour = Behaviour::Reply)
        : reply_(std::move(reply)), behaviour_(behaviour)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listen_, 1), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackServer()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }

    std::string Url(const std::string& path = "/files/quorvel.dat") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string Request() const
    {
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
        char chunk[512];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request_.append(chunk, static_cast<std::size_t>(n));
        }
        thread_done_ = true;
        thread_done_.notify_all();
        switch (behaviour_) {
        case Behaviour::Reply:
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            break;
        case Behaviour::ReplyInPieces:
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
    int listen_ = -1;
    int port_ = 0;
    std::string request_;
    std::atomic<bool> stop_{false};
    mutable std::atomic<bool> thread_done_{false};
    std::thread thread_;
};


}  // namespace quorvel::test
