// LauncherLog: the one sink for the launcher's messages and the game's output.
//
// Keeps the last 4000 lines in memory for the log page and crash reports, writes every line to
// launcher_log.txt as it comes (flushed per line), and can echo to standard error. Every
// operation takes the log's own mutex; any thread may add lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

enum class LogKind : std::uint8_t { info = 0, game = 1, error = 2 };

struct LogLine {
    LogKind kind = LogKind::info;
    std::string text;  // without a line break; info and error lines start with "[HH:MM:SS] "
};

struct LogSnapshot {
    std::vector<LogLine> lines;
    std::uint64_t generation = 0;
};

class LauncherLog {
public:
    static constexpr std::size_t kMaxLines = 4000;
    static constexpr std::size_t kMaxPartial = 16384;  // bytes of game output without a line feed

    LauncherLog() = default;
    ~LauncherLog();
    LauncherLog(const LauncherLog&) = delete;
    LauncherLog& operator=(const LauncherLog&) = delete;

    // Rotates the old file to "<stem>.old.txt" (unless appending), opens the file and, unless
    // appending, writes out the lines kept so far. A failure leaves the log without a file.
    void openLog(const std::filesystem::path& path, bool append);
    void closeLog();

    void logInfo(std::string_view text);
    void logError(std::string_view text);

    // Game output in arbitrary chunks; complete lines are added as game lines.
    void gameOutput(std::string_view bytes);
    // Adds what is left of the game's output as a last line.
    void flushGameOutput();

    LogSnapshot logSnapshot() const;
    std::uint64_t generation() const;
    // The last 12 game lines, each followed by "\n".
    std::string lastGameLines() const;
    // Every kept line, game lines prefixed "  | ", each followed by "\n".
    std::string allText() const;
    void setEcho(bool on);

private:
    void addLine(LogKind kind, std::string_view text);

    mutable std::mutex mutex_;
    std::deque<LogLine> lines_;
    std::string partial_;
    std::uint64_t generation_ = 0;
    std::FILE* file_ = nullptr;
    bool echo_ = false;
};

}  // namespace launcher
