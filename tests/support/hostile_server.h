// A hostile HTTP server on 127.0.0.1 for the deadline tests: it reads a request head and then
// answers slowly on purpose, one connection per thread, until destroyed. Linux only.
//   silent          sends nothing at all
//   trickleHead     sends a status line, then one byte of an endless header every `interval`
//   trickleBody     sends a whole head (no length: the body ends when the connection does), then
//                   one body byte every `interval`
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launcher::testing {

enum class Hostility { silent, trickleHead, trickleBody };

class HostileServer {
public:
    explicit HostileServer(Hostility mode,
                           std::chrono::milliseconds interval = std::chrono::milliseconds(100))
        : mode_(mode), interval_(interval) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HostileServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : connections_)
            t.join();
        if (listen_ >= 0) ::close(listen_);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int accepted() const { return accepted_.load(); }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd wait{listen_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++accepted_;
            std::lock_guard<std::mutex> lock(mutex_);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Sleeps one interval in small steps; false once the server stops.
    bool pause() {
        const auto end = std::chrono::steady_clock::now() + interval_;
        while (std::chrono::steady_clock::now() < end) {
            if (stop_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stop_;
    }

    bool sendText(int fd, const std::string& text) {
        return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }

    void serve(int fd) {
        // The request head, so the client is past sending.
        std::string head;
        char buffer[4096];
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        switch (mode_) {
            case Hostility::silent:
                while (pause()) {
                }
                break;
            case Hostility::trickleHead:
                if (sendText(fd, "HTTP/1.1 200 OK\r\nX-Slow: ")) {
                    while (pause() && sendText(fd, "a")) {
                    }
                }
                break;
            case Hostility::trickleBody:
                if (sendText(fd,
                             "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Connection: close\r\n\r\n")) {
                    while (pause() && sendText(fd, "b")) {
                    }
                }
                break;
        }
        ::close(fd);
    }

    const Hostility mode_;
    const std::chrono::milliseconds interval_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace launcher::testing
