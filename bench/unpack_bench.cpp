// Unpacking a build-like archive (about 200 MB unpacked in a few thousand files, compressible
// text and random bytes mixed) as tar.gz and zip: our unpacker against `tar xzf` and `unzip -q`,
// wall-clock time as the median of several rounds (each round runs the four in turn, so that a
// shared machine's load falls on all of them alike), and our peak resident memory while unpacking.
// Ours is timed twice: as the benchmark of the unpacking alone, and listing every file written with
// its SHA-512, as an install does.
//
// Usage: unpack_bench [MEGABYTES] [ROUNDS]   (default 200 and 5). Needs tar and zip/unzip on PATH.
// On a shared machine with many cores, pin it to the cores it should use (`taskset -c 2,3
// unpack_bench` for two): the tools and ours then run on the same two.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/processors.h"
#include "release/archive.h"
#include "release/installed_files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program with an argument list (in `folder` when given); true when it exits with 0.
bool run(const std::vector<std::string>& args, const fs::path& folder = {}) {
    return launcher::testing::runProgram(args, {.folder = folder}) == 0;
}

// xorshift64*: fast bytes that no compressor can shrink.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
};

// Writes `size` bytes: random ones, or text made of words (compresses about 4:1 like code and
// data files of a game build).
void writeContent(const fs::path& path, std::uint64_t size, bool random, Random& rng) {
    static const char* words[] = {"block",     "stone",  "grass", "chunk", "render", "texture",
                                  "{\"id\": ", "water",  "light", "\n",    "model",  "0.125, ",
                                  "sound",     "entity", "= ",    "item"};
    std::ofstream out(path, std::ios::binary);
    std::vector<char> buffer(65536);
    while (size > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        if (random) {
            for (std::size_t i = 0; i + 8 <= n; i += 8) {
                std::uint64_t v = rng.next();
                std::memcpy(buffer.data() + i, &v, 8);
            }
        } else {
            std::size_t at = 0;
            while (at < n) {
                std::uint64_t v = rng.next();
                const char* word = words[v % 16];
                std::size_t len = std::min(std::strlen(word), n - at);
                std::memcpy(buffer.data() + at, word, len);
                at += len;
                if (at < n && (v >> 8) % 3 == 0)
                    buffer[at++] = static_cast<char>('0' + (v >> 16) % 10);
            }
        }
        out.write(buffer.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
}

// About `total` bytes in a tree like a game build: many small files, some of a few MiB, and a
// few large packs; about half of the bytes random.
void makeBuild(const fs::path& root, std::uint64_t total, int& files) {
    Random rng{0x9E3779B97F4A7C15ull};
    std::uint64_t written = 0;
    files = 0;
    while (written < total) {
        std::uint64_t pick = rng.next() % 1000;
        std::uint64_t size = pick < 975   ? 512 + rng.next() % 49152
                             : pick < 998 ? 262144 + rng.next() % (3 << 20)
                                          : (8u << 20) + rng.next() % (8u << 20);
        size = std::min(size, total - written);
        fs::path folder = root / "build" / ("assets" + std::to_string(files % 40)) /
                          ("group" + std::to_string(files % 7));
        fs::create_directories(folder);
        writeContent(folder / ("file" + std::to_string(files) + ".dat"), size, rng.next() % 2 == 0,
                     rng);
        written += size;
        ++files;
    }
}

// Peak resident memory (VmHWM) of this process in KiB; resetPeak starts a new measurement.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Seconds one unpacking into a fresh, empty `out` takes, after a sync (the last run's writing
// would otherwise fall into this one's time).
double timeOnce(const fs::path& out, const std::function<bool()>& unpack) {
    fs::remove_all(out);
    fs::create_directories(out);
    run({"sync"});
    auto start = Clock::now();
    if (!unpack()) {
        std::fprintf(stderr, "unpacking failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::random_device device;
    fs::path work = fs::temp_directory_path() / ("bwbench-" + std::to_string(device()));
    fs::create_directories(work / "src");
    int files = 0;
    makeBuild(work / "src", megabytes << 20, files);
    fs::path tgz = work / "build.tar.gz";
    fs::path zip = work / "build.zip";
    if (!run({"tar", "-czf", tgz.string(), "-C", (work / "src").string(), "build"}) ||
        !run({"zip", "-qr", zip.string(), "build"}, work / "src")) {
        std::fprintf(stderr, "could not make the archives\n");
        return 1;
    }
    std::printf("build: %d files, %llu MiB; tar.gz %.1f MiB, zip %.1f MiB\n", files,
                static_cast<unsigned long long>(megabytes), fs::file_size(tgz) / 1048576.0,
                fs::file_size(zip) / 1048576.0);

    fs::path out = work / "out";
    std::string error;
    long peakOurs = 0;
    std::vector<launcher::InstalledFile> listed;
    auto ours = [&](const fs::path& archive, bool list) {
        return [&, archive, list] {
            resetPeak();
            launcher::UnpackLimits limits = launcher::gameUnpackLimits();
            listed.clear();
            if (list) limits.written = &listed;
            bool ok = launcher::unpackArchive(archive, out, error, limits);
            peakOurs = std::max(peakOurs, peakKiB());
            if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
            return ok;
        };
    };
    resetPeak();
    long baseline = peakKiB();
    std::vector<double> oursTgz, oursTgzListed, tarTime, oursZip, oursZipListed, unzipTime;
    for (int round = 0; round < rounds; ++round) {
        oursTgz.push_back(timeOnce(out, ours(tgz, false)));
        oursTgzListed.push_back(timeOnce(out, ours(tgz, true)));
        tarTime.push_back(timeOnce(out, [&] {
            return run({"tar", "-xzf", tgz.string(), "-C", out.string()});
        }));
        oursZip.push_back(timeOnce(out, ours(zip, false)));
        oursZipListed.push_back(timeOnce(out, ours(zip, true)));
        unzipTime.push_back(timeOnce(out, [&] {
            return run({"unzip", "-q", zip.string(), "-d", out.string()});
        }));
    }

    const double tarMedian = median(tarTime);
    const double unzipMedian = median(unzipTime);
    // The zip's pool follows the processors this process may use (`taskset -c 2,3` gives 2).
    std::printf("medians of %d rounds, %zu usable processors of %u\n", rounds,
                launcher::platform::usableProcessors(), std::thread::hardware_concurrency());
    std::printf("tar.gz: ours %.3f s (listing %.3f s), tar xzf %.3f s, ratio %.2f (%.2f)\n",
                median(oursTgz), median(oursTgzListed), tarMedian, median(oursTgz) / tarMedian,
                median(oursTgzListed) / tarMedian);
    std::printf("zip:    ours %.3f s (listing %.3f s), unzip -q %.3f s, ratio %.2f (%.2f)\n",
                median(oursZip), median(oursZipListed), unzipMedian, median(oursZip) / unzipMedian,
                median(oursZipListed) / unzipMedian);
    std::printf("peak RSS while unpacking: %ld KiB (process baseline %ld KiB)\n", peakOurs,
                baseline);
    fs::remove_all(work);
    return 0;
}
