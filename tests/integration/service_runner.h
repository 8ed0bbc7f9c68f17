// Runs the stand-in account service program as a child process on 127.0.0.1 and talks to its
// admin interface through the launcher's own Http client.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/encoding.h"
#include "net/http.h"
#include "release/release_entry.h"

namespace launcher::testing {

class ServiceRunner {
public:
    ServiceRunner() = default;
    ~ServiceRunner() { stop(SIGKILL); }
    ServiceRunner(const ServiceRunner&) = delete;
    ServiceRunner& operator=(const ServiceRunner&) = delete;

    // Starts the program with these arguments and reads its banner up to "listening on" (at
    // most 30 s). Standard error stays the test's.
    bool start(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(out[1], 1);
            std::vector<std::string> all = {BRICKWALD_ACCOUNT_SERVICE};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& arg : all)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        output_ = out[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string line;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{output_, POLLIN, 0};
            if (poll(&wait, 1, 200) <= 0) continue;
            char c = 0;
            if (read(output_, &c, 1) != 1) return false;
            if (c != '\n') {
                line += c;
                continue;
            }
            readBannerLine(line);
            if (!baseUrl_.empty()) return true;
            line.clear();
        }
        return false;
    }

    // Sends the signal and waits up to 10 s; the exit code, or -1 when it had to be killed.
    int stop(int signal = SIGTERM) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int status = 0;
        int result = -1;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (result == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        close(output_);
        output_ = -1;
        return result;
    }

    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& certificatePath() const { return certificatePath_; }
    // The key the service signs release entries with, from "release key ID HEX".
    const std::vector<TrustedKey>& releaseKeys() const { return releaseKeys_; }

    // An admin request; the reply's JSON, or null when it was not a 200.
    nlohmann::json admin(Http& http, const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const {
        HttpRequest request;
        request.method = method;
        request.url = baseUrl_ + path;
        request.headers = {{"Authorization", "Bearer " + adminToken_}};
        if (!body.is_null()) {
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = body.dump();
        }
        const HttpResponse response = http.fetch(request);
        if (response.status != 200) return nullptr;
        return nlohmann::json::parse(response.body, nullptr, false);
    }

    // Moves the service's clock forward.
    bool advanceClock(Http& http, std::int64_t seconds) const {
        return !admin(http, "POST", "/admin/clock", {{"advance", seconds}}).is_null();
    }

private:
    void readBannerLine(const std::string& line) {
        if (line.starts_with("admin token ")) adminToken_ = line.substr(12);
        if (line.starts_with("certificate ")) certificatePath_ = line.substr(12);
        if (line.starts_with("listening on ")) baseUrl_ = line.substr(13);
        if (line.starts_with("release key ")) {
            const std::string rest = line.substr(12);
            const std::size_t space = rest.find(' ');
            std::vector<std::uint8_t> key;
            if (space != std::string::npos && fromHex(rest.substr(space + 1), 32, key)) {
                TrustedKey trusted;
                trusted.keyId = static_cast<std::uint8_t>(std::stoi(rest.substr(0, space)));
                std::copy(key.begin(), key.end(), trusted.publicKey.begin());
                releaseKeys_.push_back(trusted);
            }
        }
    }

    pid_t pid_ = 0;
    int output_ = -1;
    std::string baseUrl_;
    std::string adminToken_;
    std::string certificatePath_;
    std::vector<TrustedKey> releaseKeys_;
};

}  // namespace launcher::testing
