// Http::download of a 256 MiB file from a server on 127.0.0.1, next to the curl program fetching
// the same file. Prints both rates, their ratio (target: 0.9 or more) and the growth of the peak
// resident memory during the download (target: below 8 MiB).
//
// The server is a minimal one of its own (one connection at a time, the body sent from one
// buffer) so that it never limits either client.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "net/http.h"
#include "support/run_program.h"

namespace {

constexpr std::uint64_t kFileBytes = 256ull << 20;
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr int kRuns = 3;

// Sends the whole file from one patterned 1 MiB block.
class BodyServer {
public:
    BodyServer() : block_(kBlockBytes), server_([this](int connection) { answer(connection); }) {
        for (std::size_t i = 0; i < block_.size(); ++i)
            block_[i] = static_cast<char>(i * 31);
    }
    int port() const { return server_.port(); }

private:
    void answer(int connection) {
        const std::string head = launcher::bench::LoopbackServer::replyHead(kFileBytes);
        bool ok = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        for (std::uint64_t sent = 0; ok && sent < kFileBytes;) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), kFileBytes - sent));
            const ssize_t out = send(connection, block_.data(), piece, MSG_NOSIGNAL);
            ok = out > 0;
            if (ok) sent += static_cast<std::uint64_t>(out);
        }
    }

    std::vector<char> block_;
    launcher::bench::LoopbackServer server_;  // last: its thread uses block_
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The peak resident set (VmHWM) in KiB; resetPeak() starts it again from the current size.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}
long currentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double curlProgramSeconds(const std::string& url, const std::filesystem::path& path) {
    auto start = std::chrono::steady_clock::now();
    if (launcher::testing::runProgram({"curl", "-s", "-o", path.string(), url}) != 0) return -1;
    return seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main() {
    BodyServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/file";
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bw-http-bench";
    std::filesystem::create_directories(dir);
    std::unique_ptr<launcher::Http> http = launcher::makeHttp("Brickwald-Launcher/bench");

    double best = 1e9;
    double bestCurl = 1e9;
    long growthKiB = 0;
    for (int run = 0; run < kRuns; ++run) {
        resetPeak();
        const long before = currentKiB();
        auto start = std::chrono::steady_clock::now();
        launcher::HttpResponse response = http->download(
            launcher::HttpRequest{.url = url}, dir / "ours", kFileBytes, launcher::ProgressFn());
        const double took = seconds(std::chrono::steady_clock::now() - start);
        growthKiB = std::max(growthKiB, peakKiB() - before);
        if (response.status != 200 || std::filesystem::file_size(dir / "ours") != kFileBytes) {
            std::printf("download failed: %d %s\n", response.status, response.error.c_str());
            return 1;
        }
        best = std::min(best, took);
        std::filesystem::remove(dir / "ours");

        const double curlTook = curlProgramSeconds(url, dir / "curl");
        if (curlTook < 0) {
            std::printf("the curl program failed\n");
            return 1;
        }
        bestCurl = std::min(bestCurl, curlTook);
        std::filesystem::remove(dir / "curl");
    }
    std::filesystem::remove_all(dir);

    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    std::printf("Http::download  %.0f MiB in %.3f s  (%.0f MiB/s)\n", mib, best, mib / best);
    std::printf("curl -o         %.0f MiB in %.3f s  (%.0f MiB/s)\n", mib, bestCurl,
                mib / bestCurl);
    std::printf("rate ratio (ours / curl): %.2f  (target >= 0.9)\n", bestCurl / best);
    std::printf("peak RSS growth during the download: %.2f MiB  (target < 8)\n",
                static_cast<double>(growthKiB) / 1024.0);
    return 0;
}
