// Real HTTP(S) servers on 127.0.0.1 for the network tests, and a self-signed certificate made
// with the openssl tool.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace launcher::testing {

// Runs a cpp-httplib server on a free port of 127.0.0.1 until destroyed. Set up the routes on
// server() before start().
class LocalServer {
public:
    LocalServer() : server_(std::make_unique<httplib::Server>()) {}
    explicit LocalServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}
    ~LocalServer() { stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return *server_; }

    bool start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return server_->is_running();
    }

    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http",
                    const std::string& host = "127.0.0.1") const {
        return scheme + "://" + host + ":" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 and its key, written into `folder`. False when the
// openssl tool failed.
inline bool makeSelfSignedCertificate(const std::filesystem::path& folder) {
    return runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                       (folder / "key.pem").string(), "-out", (folder / "cert.pem").string()},
                      {.outputPath = kDiscard, .errorPath = kDiscard}) == 0;
}

}  // namespace launcher::testing
