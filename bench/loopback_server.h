// A minimal HTTP server on 127.0.0.1 for the download benchmarks: one connection at a time; it
// reads a request's head and hands the connection to `answer`, which writes the whole reply.
// Small on purpose, so that it never limits the client being measured.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace launcher::bench {

class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int connection)> answer)
        : LoopbackServer([answer = std::move(answer)](int connection, const std::string&) {
              answer(connection);
          }) {}
    // `answer` also gets the request's head (request line and headers).
    explicit LoopbackServer(std::function<void(int connection, const std::string& head)> answer)
        : answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }

    // The head of a 200 reply with this body length that closes the connection afterwards.
    static std::string replyHead(unsigned long long bodyBytes) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n";
    }

private:
    void serve() {
        while (!stop_) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, static_cast<std::size_t>(got));
            }
            answer_(connection, head);
            close(connection);
        }
    }

    std::function<void(int, const std::string&)> answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace launcher::bench
