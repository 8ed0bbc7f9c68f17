/*
 * Puts one LauncherLog under load from four writer threads, a game output thread and a reader,
 * while the writers also save and reload record files. The threads only count failures in an
 * atomic; the main thread judges the results once all are joined. It then parses the log file to
 * show that no line was lost, torn or moved out of its thread's order. The joins must come before
 * closeLog() and the final checks, since the threads hold references to the locals here.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/record_file.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(Concurrency, ThreadsLogAndWriteRecordFilesTogether) {
    TempDir dir;
    LauncherLog log;
    log.openLog(dir / "launcher_log.txt", false);

    constexpr int kWriters = 4;
    constexpr int kLinesEach = 300;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        // t is captured by value because the loop changes it while the thread may still be
        // starting.
        threads.emplace_back([&, t] {
            // One file per writer, so no two threads share a target or its temporary file.
            auto path = dir / ("store" + std::to_string(t) + ".dat");
            for (int i = 0; i < kLinesEach; ++i) {
                log.logInfo("writer " + std::to_string(t) + " line " + std::to_string(i));
                // Ten rounds per writer, at i = 0, 30, ... 270.
                if (i % 30 == 0) {
                    RecordWriter writer;
                    writer.addVarint(1, static_cast<std::uint64_t>(i));
                    RecordData data;
                    std::string error;
                    // The fallback 99999 is never a value of i, so a field missing after the
                    // reload counts as a failure too.
                    if (!writeRecordFile(path, "LPRF", writer.payload(), error) ||
                        !readRecordFile(path, "LPRF", data, error) ||
                        recordVarint(data, 1, 99999) != static_cast<std::uint64_t>(i)) {
                        ++failures;
                    }
                }
            }
        });
    }
    // The game's output arrives on its own thread in pieces that split lines.
    threads.emplace_back([&] {
        for (int i = 0; i < kLinesEach; ++i) {
            // Text and line feed go in separate calls, so writers' lines can land between them;
            // the half line must wait without mixing into theirs.
            log.gameOutput("game " + std::to_string(i));
            log.gameOutput("\n");
        }
        // The last piece ended in a line feed, so this adds no line and the total stays exact.
        log.flushGameOutput();
    });
    // The log page and the crash report read while lines arrive.
    std::thread reader([&] {
        std::uint64_t seen = 0;
        while (!done) {
            LogSnapshot snapshot = log.logSnapshot();
            if (snapshot.generation < seen) ++failures;
            seen = snapshot.generation;
            (void)log.allText();
            (void)log.lastGameLines();
        }
    });
    for (auto& thread : threads)
        thread.join();
    // Set only after the writers are joined, so that the reader keeps taking snapshots for as long
    // as lines arrive.
    done = true;
    reader.join();
    log.closeLog();

    EXPECT_EQ(failures.load(), 0);
    // Five threads of 300 lines make 1500, the game's thread being the fifth.
    EXPECT_EQ(log.generation(), static_cast<std::uint64_t>((kWriters + 1) * kLinesEach));

    // Every line reached the file whole, and each thread's lines are in its own order.
    std::istringstream in(readFile(dir / "launcher_log.txt"));
    const std::regex info(R"(\[\d\d:\d\d:\d\d\] writer (\d) line (\d+))");
    const std::regex game(R"(  \| game (\d+))");
    // The next number expected from each thread, starting at 0 for a new key. The game's lines use
    // -1, which no writer has.
    std::map<int, int> next;
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        std::smatch match;
        if (std::regex_match(line, match, info)) {
            int writer = std::stoi(match[1]);
            // The expected number moves on even after a mismatch, so a lost, repeated or swapped
            // line shows up here.
            EXPECT_EQ(std::stoi(match[2]), next[writer]++) << line;
        } else if (std::regex_match(line, match, game)) {
            EXPECT_EQ(std::stoi(match[1]), next[-1]++) << line;
        } else {
            ADD_FAILURE() << "mangled line: " << line;
        }
    }
    EXPECT_EQ(count, (kWriters + 1) * kLinesEach);
    for (int t = 0; t < kWriters; ++t) {
        EXPECT_FALSE(std::filesystem::exists(dir / ("store" + std::to_string(t) + ".dat.tmp")));
    }
}

}  // namespace
}  // namespace launcher
