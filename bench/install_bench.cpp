// A whole game install (download, SHA-512 check, unpack, move into place) of a build-like
// tar.gz from a server on 127.0.0.1, next to the same work done by the curl, sha512sum and tar
// programs run one after the other. The build: about 200 MB unpacked in a few thousand files,
// text-like, patterned and random data mixed. Prints the best of three for each, their ratio
// (target: 1.0 or more, no slower) and the growth of the peak resident memory during an install.
// Also what making the unpacked build durable before its rename costs: an unpacking alone, then
// its commit to the disk (one syncfs; an fsync per file cost about 4 ms each, 16 s here).
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "bench_figures.h"
#include "crypto/crypto.h"
#include "loopback_server.h"
#include "net/http.h"
#include "platform/unpack_files.h"
#include "release/archive.h"
#include "release/install_task.h"
#include "support/run_program.h"

namespace {

constexpr int kRuns = 3;

// Serves one file to every request with sendfile.
class FileServer {
public:
    explicit FileServer(std::filesystem::path file)
        : file_(std::move(file)), server_([this](int connection) { answer(connection); }) {}
    int port() const { return server_.port(); }

private:
    void answer(int connection) {
        const int fd = open(file_.c_str(), O_RDONLY);
        struct stat info {};
        fstat(fd, &info);
        const std::string head = launcher::bench::LoopbackServer::replyHead(
            static_cast<unsigned long long>(info.st_size));
        bool ok = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        off_t offset = 0;
        while (ok && offset < info.st_size) {
            ok = sendfile(connection, fd, &offset,
                          static_cast<std::size_t>(info.st_size - offset)) > 0;
        }
        close(fd);
    }

    std::filesystem::path file_;
    launcher::bench::LoopbackServer server_;  // last: its thread uses file_
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs a program with an argument list; true when it exits with 0. Its standard output goes to
// `stdoutPath`.
bool runTool(const std::vector<std::string>& args,
             const char* stdoutPath = launcher::testing::kDiscard) {
    return launcher::testing::runProgram(args, {.outputPath = stdoutPath}) == 0;
}

// Writes `size` bytes of one of three kinds: text-like (compresses well), patterned (compresses
// a little), random (does not compress).
void writeData(const std::filesystem::path& path, std::uint64_t size, int kind,
               std::mt19937_64& rng) {
    static const char* words[] = {
        "stone ",    "dirt ",         "grass ", "oak_log ", "water ", "sand ",
        "{\"id\": ", "\"texture\": ", "true, ", "0.5, ",    "\n"};
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (size > 0) {
        block.clear();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 20));
        while (block.size() < want) {
            if (kind == 0) {
                block += words[rng() % 11];
            } else if (kind == 1) {
                const std::uint64_t v = rng();
                for (int i = 0; i < 8; ++i)
                    block.push_back(static_cast<char>((v >> (i * 2)) & 0x0F));
            } else {
                const std::uint64_t v = rng();
                block.append(reinterpret_cast<const char*>(&v), 8);
            }
        }
        block.resize(want);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        size -= want;
    }
}

// prefix, n and suffix as one name, appended in place (GCC 12 at -O3 warns of overlapping copies
// in "text" + std::string).
std::string numbered(const char* prefix, int n, const char* suffix = "") {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
}

// The build's files under `stage` / "brickwald-bench"; returns the unpacked byte count.
std::uint64_t makeBuild(const std::filesystem::path& stage, int& files) {
    std::mt19937_64 rng(7);
    const auto root = stage / "brickwald-bench";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file("/proc/self/exe", root / "brickwald");
    std::filesystem::permissions(root / "brickwald", std::filesystem::perms::owner_all);
    std::uint64_t total = std::filesystem::file_size(root / "brickwald");
    files = 1;
    auto add = [&](const std::filesystem::path& path, std::uint64_t size, int kind) {
        std::filesystem::create_directories(path.parent_path());
        writeData(path, size, kind, rng);
        total += size;
        ++files;
    };
    for (int i = 0; i < 3000; ++i)  // block, item and language files: 1 to 24 KB of text
        add(root / "data" / numbered("pack", i % 40) / numbered("f", i, ".json"),
            1000 + rng() % 23000, 0);
    for (int i = 0; i < 400; ++i)  // textures and sounds: 50 to 350 KB, patterned or random
        add(root / "assets" / numbered("a", i % 20) / numbered("t", i, ".bin"),
            50000 + rng() % 300000, 1 + static_cast<int>(i % 2));
    for (int i = 0; i < 4; ++i)  // large archives of the game: 16 MB each
        add(root / "packs" / numbered("big", i, ".pak"), 16u << 20, 1 + i % 2);
    return total;
}

}  // namespace

int main() {
    using namespace launcher;
    const auto dir = std::filesystem::temp_directory_path() / "bw-install-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int files = 0;
    const std::uint64_t unpacked = makeBuild(dir / "stage", files);
    const auto archive = dir / "brickwald-bench-linux-x64.tar.gz";
    if (!runTool(
            {"tar", "-C", (dir / "stage").string(), "-czf", archive.string(), "brickwald-bench"})) {
        std::printf("tar failed\n");
        return 1;
    }
    std::filesystem::remove_all(dir / "stage");

    FileServer server(archive);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/build.tar.gz";
    Release release;
    release.kind = "game";
    release.channel = "release";
    release.version = "1.0.0";
    release.download = url;
    release.entry = "{\"kind\":\"game\",\"version\":\"1.0.0\"}";
    release.file.name = archive.filename().string();
    release.file.size = std::filesystem::file_size(archive);
    release.file.sha512 = *sha512File(archive);

    // The commit's share: unpack the archive alone, then time the commit.
    double bestUnpack = 1e9, bestCommit = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto out = dir / "commit-out";
        std::filesystem::create_directories(out);
        std::string error;
        auto start = std::chrono::steady_clock::now();
        if (!unpackArchive(archive, out, error, gameUnpackLimits())) {
            std::printf("unpack failed: %s\n", error.c_str());
            return 1;
        }
        bestUnpack = std::min(bestUnpack, seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        if (!platform::commitUnpackedTree(out)) {
            std::printf("commit failed\n");
            return 1;
        }
        bestCommit = std::min(bestCommit, seconds(std::chrono::steady_clock::now() - start));
        std::filesystem::remove_all(out);
    }

    std::unique_ptr<Http> http = makeHttp("Brickwald-Launcher/bench");
    LauncherLog log;
    double best = 1e9, bestTools = 1e9;
    long growthKiB = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto versions = dir / "versions";
        resetPeak();
        const long before = bench::processStatusKiB("VmRSS");
        auto start = std::chrono::steady_clock::now();
        InstallResult result = runInstallTask(*http, release, versions,
                                              std::make_shared<InstallProgress>(), false, log);
        const double took = seconds(std::chrono::steady_clock::now() - start);
        growthKiB = std::max(growthKiB, bench::processStatusKiB("VmHWM") - before);
        if (!result.success) {
            std::printf("install failed: %s\n", result.error.c_str());
            return 1;
        }
        best = std::min(best, took);
        std::filesystem::remove_all(versions);

        const auto file = dir / "tools.tar.gz";
        const auto out = dir / "tools-out";
        start = std::chrono::steady_clock::now();
        bool ok = runTool({"curl", "-s", "-o", file.string(), url}) &&
                  runTool({"sha512sum", file.string()}, (dir / "sum.txt").c_str()) &&
                  std::filesystem::create_directory(out) &&
                  runTool({"tar", "-C", out.string(), "-xzf", file.string()});
        const double toolsTook = seconds(std::chrono::steady_clock::now() - start);
        if (!ok) {
            std::printf("the tools failed\n");
            return 1;
        }
        bestTools = std::min(bestTools, toolsTook);
        std::filesystem::remove_all(out);
        std::filesystem::remove(file);
    }
    std::filesystem::remove_all(dir);

    const double mb = static_cast<double>(unpacked) / 1e6;
    std::printf("build: %d files, %.0f MB unpacked, %.0f MB tar.gz\n", files, mb,
                static_cast<double>(release.file.size) / 1e6);
    std::printf("runInstallTask                  %.3f s\n", best);
    std::printf("curl -o; sha512sum; tar xzf     %.3f s\n", bestTools);
    std::printf("time ratio (tools / ours): %.2f  (target >= 1.0)\n", bestTools / best);
    std::printf("our time as a share of the tools': %.2fx  (target: at most 0.40x)\n",
                best / bestTools);
    std::printf("peak RSS growth during an install: %.2f MiB\n",
                static_cast<double>(growthKiB) / 1024.0);
    std::printf("unpacking alone %.3f s, then committing it to the disk %.3f s\n", bestUnpack,
                bestCommit);
    return 0;
}
