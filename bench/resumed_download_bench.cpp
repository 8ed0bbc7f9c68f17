// A resumed download against a full one: a 256 MiB build file from a server on 127.0.0.1, once
// whole and once cut at half and then continued. Prints the time of each (the transfer alone and
// with the whole-file SHA-512 check) and their ratio; the target is that continuing from half
// costs about half of the transfer. The check always reads the whole file, so it does not halve.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "loopback_server.h"
#include "net/http.h"
#include "release/resumable_download.h"

namespace {

constexpr std::uint64_t kFileBytes = 256ull << 20;
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr int kRuns = 3;
const std::string kEtag = "\"bench-1\"";

// Serves the file from one patterned block: 206 from a "Range: bytes=N-" with the right
// If-Range, 200 otherwise; closes after `cutAt` bytes of the file when that is set.
class RangeBodyServer {
public:
    RangeBodyServer()
        : block_(kBlockBytes),
          server_([this](int connection, const std::string& head) { answer(connection, head); }) {
        for (std::size_t i = 0; i < block_.size(); ++i)
            block_[i] = static_cast<char>(i * 31 + (i >> 11));
    }
    int port() const { return server_.port(); }
    const std::vector<char>& block() const { return block_; }
    std::atomic<std::uint64_t> cutAt{0};  // 0: send everything

private:
    void answer(int connection, const std::string& head) {
        std::uint64_t from = 0;
        const std::size_t range = head.find("Range: bytes=");
        if (range != std::string::npos && head.find("If-Range: " + kEtag) != std::string::npos) {
            from = std::stoull(head.substr(range + 13));
        }
        std::string reply = from > 0
                                ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                      std::to_string(from) + "-" + std::to_string(kFileBytes - 1) +
                                      "/" + std::to_string(kFileBytes) + "\r\n"
                                : std::string("HTTP/1.1 200 OK\r\n");
        reply += "ETag: " + kEtag + "\r\nContent-Length: " + std::to_string(kFileBytes - from) +
                 "\r\nConnection: close\r\n\r\n";
        bool ok = send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
        const std::uint64_t end = cutAt.load() > from ? cutAt.load() : kFileBytes;
        for (std::uint64_t at = from; ok && at < end;) {
            const std::size_t offset = static_cast<std::size_t>(at % kBlockBytes);
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes - offset, end - at));
            const ssize_t out = send(connection, block_.data() + offset, piece, MSG_NOSIGNAL);
            ok = out > 0;
            if (ok) at += static_cast<std::uint64_t>(out);
        }
    }

    std::vector<char> block_;
    launcher::bench::LoopbackServer server_;  // last: its thread uses block_
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    using namespace launcher;
    RangeBodyServer server;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bw-resume-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::unique_ptr<Http> http = makeHttp("Brickwald-Launcher/bench");

    Release release;
    release.version = "1.0.0";
    release.download = "http://127.0.0.1:" + std::to_string(server.port()) + "/build.tar.gz";
    release.file.name = "build.tar.gz";
    release.file.size = kFileBytes;
    Sha512Stream hash;
    for (std::uint64_t at = 0; at < kFileBytes; at += kBlockBytes)
        hash.add(std::string_view(server.block().data(), kBlockBytes));
    release.file.sha512 = hash.finish();

    // The transfer alone (Http::resumeDownload into a file of its own).
    const std::filesystem::path file = dir / "transfer";
    const auto transfer = [&](ResumeState& state) {
        HttpRequest request;
        request.url = release.download;
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse response =
            http->resumeDownload(request, file, kFileBytes, state, ProgressFn());
        const double took = secondsSince(start);
        return response.status >= 200 && response.status <= 299 ? took : -1.0;
    };
    // The whole verified download (transfer and the SHA-512 of the whole file).
    const auto verified = [&]() {
        InstallProgress progress;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok =
            downloadResumable(*http, release, dir, progress, error, [](const std::string&) {});
        const double took = secondsSince(start);
        if (!ok && server.cutAt.load() == 0) std::printf("download failed: %s\n", error.c_str());
        return ok ? took : -1.0;
    };

    double bestFull = 1e9, bestFullTransfer = 1e9, bestResumed = 1e9, bestResumedTransfer = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        server.cutAt = 0;
        ResumeState whole;
        const double full = transfer(whole);
        std::filesystem::remove(file);
        const double fullChecked = verified();
        removePartialDownload(dir, release.file);
        if (full < 0 || fullChecked < 0) return 1;

        // Cut at half (not timed), then continued.
        server.cutAt = kFileBytes / 2;
        ResumeState cut;
        if (transfer(cut) >= 0 || verified() >= 0) {
            std::printf("the cut download was accepted\n");
            return 1;
        }
        server.cutAt = 0;
        const double resumed = transfer(cut);
        std::filesystem::remove(file);
        const double resumedChecked = verified();
        removePartialDownload(dir, release.file);
        if (resumed < 0 || resumedChecked < 0 || cut.kept != kFileBytes / 2) {
            std::printf("the resumed download failed (kept %llu)\n",
                        static_cast<unsigned long long>(cut.kept));
            return 1;
        }
        bestFull = std::min(bestFull, fullChecked);
        bestFullTransfer = std::min(bestFullTransfer, full);
        bestResumed = std::min(bestResumed, resumedChecked);
        bestResumedTransfer = std::min(bestResumedTransfer, resumed);
    }
    std::filesystem::remove_all(dir);

    std::printf("full download     transfer %.3f s, with SHA-512 check %.3f s\n", bestFullTransfer,
                bestFull);
    std::printf("resumed at half   transfer %.3f s, with SHA-512 check %.3f s\n",
                bestResumedTransfer, bestResumed);
    std::printf("resumed / full: transfer %.2f (target about 0.5), with check %.2f\n",
                bestResumedTransfer / bestFullTransfer, bestResumed / bestFull);
    return 0;
}
