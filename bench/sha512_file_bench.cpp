// Throughput of sha512File against coreutils' sha512sum on the same file, and the memory it
// takes. Usage: sha512_file_bench [FILE]; without FILE a 256 MiB file of random bytes is made in
// a temporary folder and removed afterwards.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kFileSize = 256 * kMiB;
constexpr int kRounds = 3;
// Buffers of the set-up steps stay small so that they do not raise the peak RSS that is measured
// around sha512File.
constexpr std::size_t kSetupBlock = 64 * 1024;

// Peak resident set size of this process so far, in KiB (Linux reports ru_maxrss in KiB).
long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeRandomFile(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(kSetupBlock);
    for (std::size_t written = 0; written < size && out; written += block.size()) {
        launcher::secureRandom(block.data(), block.size());
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
    out.close();
    return static_cast<bool>(out);
}

// Reads the whole file once so both contenders start from a warm page cache.
void warmUp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(kSetupBlock);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    }
}

// Runs "sha512sum FILE" with an argument list and returns the hex digest it printed.
std::optional<std::string> runSha512sum(const fs::path& path) {
    std::optional<std::string> output =
        launcher::testing::programOutput({"sha512sum", path.string()});
    if (!output || output->size() < 128) return std::nullopt;
    return output->substr(0, 128);
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User plus system CPU seconds of this process (RUSAGE_SELF) or its waited-for children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto toSeconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path path;
    fs::path madeFolder;
    if (argc > 1) {
        path = argv[1];
    } else {
        madeFolder = fs::temp_directory_path() / ("sha512-bench-" + launcher::randomHex());
        fs::create_directory(madeFolder);
        path = madeFolder / "data.bin";
        std::printf("making %zu MiB of random data in %s\n", kFileSize / kMiB,
                    path.string().c_str());
        if (!makeRandomFile(path, kFileSize)) {
            std::fprintf(stderr, "could not write %s\n", path.string().c_str());
            fs::remove_all(madeFolder);
            return 1;
        }
    }
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        std::fprintf(stderr, "cannot read the size of %s\n", path.string().c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(size) / 1e6;
    warmUp(path);

    // The two contenders take turns so that load from other processes hits both alike.
    const long rssBefore = peakRssKiB();
    long rssAfter = rssBefore;
    double oursBest = 1e9;
    double theirsBest = 1e9;
    double oursCpuBest = 1e9;
    double theirsCpuBest = 1e9;
    std::string oursDigest;
    std::string theirsDigest;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        auto start = Clock::now();
        double cpuStart = cpuSeconds(RUSAGE_SELF);
        std::optional<launcher::Sha512Digest> digest = launcher::sha512File(path);
        oursBest = std::min(oursBest, seconds(Clock::now() - start));
        oursCpuBest = std::min(oursCpuBest, cpuSeconds(RUSAGE_SELF) - cpuStart);
        rssAfter = peakRssKiB();
        if (!digest) {
            std::fprintf(stderr, "sha512File failed\n");
            failed = true;
            break;
        }
        oursDigest = launcher::toHex(launcher::Bytes(*digest));

        start = Clock::now();
        cpuStart = cpuSeconds(RUSAGE_CHILDREN);
        std::optional<std::string> theirs = runSha512sum(path);
        theirsBest = std::min(theirsBest, seconds(Clock::now() - start));
        theirsCpuBest = std::min(theirsCpuBest, cpuSeconds(RUSAGE_CHILDREN) - cpuStart);
        if (!theirs) {
            std::fprintf(stderr, "sha512sum could not be run\n");
            failed = true;
            break;
        }
        theirsDigest = *theirs;
    }
    if (!madeFolder.empty()) fs::remove_all(madeFolder, error);
    if (failed) return 1;

    const double ours = megabytes / oursBest;
    const double theirs = megabytes / theirsBest;
    std::printf("file:                 %.1f MB (%llu bytes), best of %d\n", megabytes,
                static_cast<unsigned long long>(size), kRounds);
    std::printf("sha512File:           %8.1f MB/s (%.3f s)\n", ours, oursBest);
    std::printf("sha512sum:            %8.1f MB/s (%.3f s, including process start)\n", theirs,
                theirsBest);
    std::printf("ratio ours/sha512sum: %8.3f (target at least 0.95)\n", ours / theirs);
    // CPU time is less disturbed by other processes on a shared machine than wall time.
    std::printf("CPU time:             sha512File %.3f s, sha512sum %.3f s, ratio %.3f\n",
                oursCpuBest, theirsCpuBest, theirsCpuBest / oursCpuBest);
    std::printf("digests agree:        %s\n", oursDigest == theirsDigest ? "yes" : "NO");
    std::printf("peak RSS growth:      %ld KiB during sha512File (one block is %zu KiB)\n",
                rssAfter - rssBefore, kMiB / 1024);
    return oursDigest == theirsDigest ? 0 : 1;
}
