// Runs the stand-in account service program (BRICKWALD_ACCOUNT_SERVICE, defined by the test's
// CMake) as a child process on 127.0.0.1 and reads its start-up banner: the release key, the
// certificate path, the admin token and the "listening on" address. Standard error stays the
// test's.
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

#include "support/run_program.h"

namespace launcher::testing {

class ServiceChild {
public:
    ServiceChild() = default;
    ~ServiceChild() { stop(SIGKILL); }
    ServiceChild(const ServiceChild&) = delete;
    ServiceChild& operator=(const ServiceChild&) = delete;

    // Starts the program with these arguments and waits (up to 30 s) for "listening on".
    bool start(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        std::vector<std::string> all = {BRICKWALD_ACCOUNT_SERVICE};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = startProgram(all, {.outputDescriptor = out[1]});
        if (pid_ < 0) {
            close(out[0]);
            close(out[1]);
            return false;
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
            if (line.starts_with("admin token ")) adminToken_ = line.substr(12);
            if (line.starts_with("certificate ")) certificatePath_ = line.substr(12);
            if (line.starts_with("release key ")) releaseKey_ = line.substr(12);
            if (line.starts_with("listening on ")) {
                baseUrl_ = line.substr(13);
                return true;
            }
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
    const std::string& adminToken() const { return adminToken_; }
    const std::string& certificatePath() const { return certificatePath_; }
    const std::string& releaseKey() const { return releaseKey_; }  // "ID HEX"

private:
    pid_t pid_ = 0;
    int output_ = -1;
    std::string baseUrl_;
    std::string adminToken_;
    std::string certificatePath_;
    std::string releaseKey_;
};

}  // namespace launcher::testing
