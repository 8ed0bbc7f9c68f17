// Runs the stand-in account service program (BRICKWALD_ACCOUNT_SERVICE, defined by the test's
// CMake) as a child process on 127.0.0.1 and reads its start-up banner: the release key, the
// certificate path, the admin token and the "listening on" address. Standard error stays the
// test's.
//
// In the Windows build, under Wine, the service is the Linux program: a Windows program cannot
// start it, so scripts/test-windows.sh runs tests/windows/service_host.py, which starts and stops
// it for the test (same arguments, Windows paths turned into Linux ones) and passes its address
// in BRICKWALD_TEST_SERVICE_HOST. Without that variable the tests skip, saying why
// (BRICKWALD_SKIP_WITHOUT_SERVICE).
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "net/http.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"
#endif

namespace launcher::testing {

#ifdef _WIN32
inline constexpr int kStopSignal = 15;  // SIGTERM, sent by the host
inline constexpr int kKillSignal = 9;   // SIGKILL
inline constexpr const char* kServiceHostVariable = "BRICKWALD_TEST_SERVICE_HOST";

// Why the service cannot be started here, or null when it can.
inline const char* serviceUnavailableReason() {
    const char* host = std::getenv(kServiceHostVariable);
    if (host && *host) return nullptr;
    return "BRICKWALD_TEST_SERVICE_HOST is not set: this test needs the Linux stand-in account "
           "service, which scripts/test-windows.sh starts for it through "
           "tests/windows/service_host.py";
}
#else
inline constexpr int kStopSignal = SIGTERM;
inline constexpr int kKillSignal = SIGKILL;
inline const char* serviceUnavailableReason() {
    return nullptr;
}
#endif

// Skips the calling test (first in its SetUp or body) when the service cannot be started here.
#define BRICKWALD_SKIP_WITHOUT_SERVICE()                                                   \
    if (const char* why = ::launcher::testing::serviceUnavailableReason(); why != nullptr) \
    GTEST_SKIP() << why

class ServiceChild {
public:
    ServiceChild() = default;
    ~ServiceChild() { stop(kKillSignal); }
    ServiceChild(const ServiceChild&) = delete;
    ServiceChild& operator=(const ServiceChild&) = delete;

#ifdef _WIN32
    // Asks the service host to start the program with these arguments; it waits (up to 30 s)
    // for "listening on".
    bool start(const std::vector<std::string>& args) {
        const char* host = std::getenv(kServiceHostVariable);
        if (!host) return false;
        host_ = host;
        const nlohmann::json answer = ask("/start", args);
        if (!answer.is_object() || !answer.contains("banner")) return false;
        id_ = answer.value("id", 0);
        for (const nlohmann::json& line : answer["banner"]) {
            if (line.is_string() && readBannerLine(line.get<std::string>())) return true;
        }
        return false;
    }

    // Has the host send the signal and wait up to 10 s; the exit code, or -1 when it had to be
    // killed.
    int stop(int signal = kStopSignal) {
        if (id_ <= 0) return -1;
        const nlohmann::json answer = ask("/stop", {{"id", id_}, {"signal", signal}});
        id_ = 0;
        return answer.is_object() ? answer.value("code", -1) : -1;
    }
#else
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
            if (readBannerLine(line)) return true;
            line.clear();
        }
        return false;
    }

    // Sends the signal and waits up to 10 s; the exit code, or -1 when it had to be killed.
    int stop(int signal = kStopSignal) {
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
#endif

    const std::string& baseUrl() const {
        return baseUrl_;
    }
    const std::string& adminToken() const {
        return adminToken_;
    }
    const std::string& certificatePath() const {
        return certificatePath_;
    }
    const std::string& releaseKey() const {
        return releaseKey_;
    }  // "ID HEX"

private:
    // Takes one line of the banner; true at the last one, "listening on".
    bool readBannerLine(const std::string& line) {
        if (line.starts_with("admin token ")) adminToken_ = line.substr(12);
        if (line.starts_with("certificate ")) certificatePath_ = line.substr(12);
        if (line.starts_with("release key ")) releaseKey_ = line.substr(12);
        if (line.starts_with("listening on ")) {
            baseUrl_ = line.substr(13);
            return true;
        }
        return false;
    }

#ifdef _WIN32
    // A request to the service host; its JSON answer, or null.
    nlohmann::json ask(const std::string& path, const nlohmann::json& body) const {
        std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
        HttpRequest request;
        request.method = "POST";
        request.url = host_ + path;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump();
        request.transferTimeoutMs = 45000;  // a start waits up to 30 s for the banner
        request.totalTimeoutMs = 60000;
        const HttpResponse response = http->fetch(request);
        if (response.status != 200) return nullptr;
        return nlohmann::json::parse(response.body, nullptr, false);
    }

    std::string host_;
    int id_ = 0;
#else
    pid_t pid_ = 0;
    int output_ = -1;
#endif
    std::string baseUrl_;
    std::string adminToken_;
    std::string certificatePath_;
    std::string releaseKey_;
};

}  // namespace launcher::testing
