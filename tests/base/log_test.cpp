/*
 * Checks how LauncherLog turns messages and raw game output into lines and where these go: a
 * bounded list in memory, the log file and, if asked, stderr. Info and error lines are complete at
 * once, while game output gathers until a line feed, a flush or the size limit ends the line. The
 * generation counts lines ever added, so it goes on rising after old lines drop out of memory.
 * Tests compare the snapshot with the file, because the two differ once lines are dropped or the
 * file is closed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "base/log.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// getline drops the line feeds and yields no extra empty entry after the last one, so the size is
// the number of lines written.
std::vector<std::string> fileLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Returns the text as kept in memory, without the "  | " prefix that game lines get in the file.
std::vector<std::string> gameLines(const LauncherLog& log) {
    std::vector<std::string> out;
    for (const LogLine& line : log.logSnapshot().lines) {
        if (line.kind == LogKind::game) out.push_back(line.text);
    }
    return out;
}

TEST(LauncherLog, InfoAndErrorLinesCarryTimeGameLinesThePrefix) {
    TempDir dir;
    LauncherLog log;
    log.openLog(dir / "launcher_log.txt", false);
    // The tab here and the \x01 below are removed, not replaced by a space: "Starting\tnow"
    // becomes "Startingnow".
    log.logInfo("Starting\tnow");
    log.gameOutput("hello\n");
    log.logError("Broken \x01thing");

    LogSnapshot snapshot = log.logSnapshot();
    EXPECT_EQ(snapshot.generation, 3u);
    ASSERT_EQ(snapshot.lines.size(), 3u);
    EXPECT_EQ(snapshot.lines[0].kind, LogKind::info);
    // std::regex: GoogleTest's own expressions on Windows have no character classes.
    EXPECT_TRUE(std::regex_match(snapshot.lines[0].text,
                                 std::regex(R"(\[[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\] Startingnow)")))
        << snapshot.lines[0].text;
    EXPECT_EQ(snapshot.lines[1].kind, LogKind::game);
    EXPECT_EQ(snapshot.lines[1].text, "hello");
    EXPECT_EQ(snapshot.lines[2].kind, LogKind::error);
    EXPECT_THAT(snapshot.lines[2].text, MatchesRegex(R"(\[..:..:..\] Broken thing)"));

    std::string expected = snapshot.lines[0].text + "\n  | hello\n" + snapshot.lines[2].text + "\n";
    EXPECT_EQ(readFile(dir / "launcher_log.txt"), expected);  // flushed per line
    EXPECT_EQ(log.allText(), expected);
}

TEST(LauncherLog, GameOutputIsSplitIntoLines) {
    LauncherLog log;
    log.gameOutput("a");
    log.gameOutput("b");
    EXPECT_TRUE(gameLines(log).empty());
    // Completes "abc" from three calls and drops the carriage return before the line feed; "d"
    // waits for more.
    log.gameOutput("c\r\nd");
    EXPECT_EQ(gameLines(log), (std::vector<std::string>{"abc"}));
    log.flushGameOutput();
    EXPECT_EQ(gameLines(log), (std::vector<std::string>{"abc", "d"}));
    log.flushGameOutput();  // nothing left: no empty line
    EXPECT_EQ(gameLines(log).size(), 2u);

    LauncherLog blanks;
    // Three line feeds give three lines. Empty ones are kept, and all carriage returns at a line's
    // end go, not just one.
    blanks.gameOutput("\n\r\nx\r\r\n");
    EXPECT_EQ(gameLines(blanks), (std::vector<std::string>{"", "", "x"}));
}

TEST(LauncherLog, LongGameOutputWithoutLineBreakIsCut) {
    LauncherLog log;
    // One character short of the limit, so the text is still held back.
    log.gameOutput(std::string(LauncherLog::kMaxPartial - 1, 'x'));
    EXPECT_TRUE(gameLines(log).empty());
    log.gameOutput("yz");
    ASSERT_EQ(gameLines(log).size(), 1u);
    // The two characters that pass the limit stay with the rest: (kMaxPartial - 1) + 2 =
    // kMaxPartial + 1. The line is ended there, not trimmed to the limit.
    EXPECT_EQ(gameLines(log)[0].size(), LauncherLog::kMaxPartial + 1);

    // A long unfinished line behind the last line feed of one large read is not kept waiting.
    LauncherLog big;
    big.gameOutput("first\n" + std::string(20000, 'q'));
    auto lines = gameLines(big);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], std::string(20000, 'q'));
    // The long tail already came out as a line, so nothing is left to flush.
    big.flushGameOutput();
    EXPECT_EQ(gameLines(big).size(), 2u);
}

TEST(LauncherLog, KeepsLast4000LinesButWritesAll) {
    TempDir dir;
    LauncherLog log;
    log.openLog(dir / "launcher_log.txt", false);
    for (int i = 0; i < 5000; ++i)
        log.logInfo("line " + std::to_string(i));
    LogSnapshot snapshot = log.logSnapshot();
    EXPECT_EQ(snapshot.generation, 5000u);
    ASSERT_EQ(snapshot.lines.size(), 4000u);
    EXPECT_THAT(snapshot.lines.front().text, MatchesRegex(R"(\[.*\] line 1000)"));
    EXPECT_THAT(snapshot.lines.back().text, MatchesRegex(R"(\[.*\] line 4999)"));
    auto lines = fileLines(dir / "launcher_log.txt");
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_THAT(lines.front(), MatchesRegex(R"(\[.*\] line 0)"));
}

TEST(LauncherLog, LastGameLinesTakesTwelve) {
    LauncherLog log;
    for (int i = 0; i < 20; ++i) {
        log.gameOutput("g" + std::to_string(i) + "\n");
        // Info lines in between show that twelve game lines are counted, not the game lines among
        // the last twelve lines.
        log.logInfo("info");
    }
    std::string expected;
    // Of g0 to g19 the last twelve are g8 to g19, oldest first.
    for (int i = 8; i < 20; ++i)
        expected += "g" + std::to_string(i) + "\n";
    EXPECT_EQ(log.lastGameLines(), expected);
    EXPECT_EQ(LauncherLog().lastGameLines(), "");
}

TEST(LauncherLog, NewRunRotatesAndWritesEarlierLines) {
    TempDir dir;
    fs::path path = dir / "logs" / "launcher_log.txt";
    writeFile(path, "previous run\n");
    // Only one earlier run is kept: the rotation overwrites this text with the previous run's.
    writeFile(dir / "logs" / "launcher_log.old.txt", "older run\n");

    LauncherLog log;
    // Logged with no file open, so it waits in memory and openLog() writes it out first.
    log.logInfo("before open");
    log.openLog(path, false);
    log.logInfo("after open");
    EXPECT_EQ(readFile(dir / "logs" / "launcher_log.old.txt"), "previous run\n");
    auto lines = fileLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesRegex(R"(\[.*\] before open)"));
    EXPECT_THAT(lines[1], MatchesRegex(R"(\[.*\] after open)"));

    // Reopened for appending (after a failed restart): no rotation, nothing written twice.
    log.closeLog();
    // Stays in memory only. Opening for appending does not catch up on it, unlike the first open,
    // which is why the file ends with three lines and the snapshot with four.
    log.logInfo("while closed");
    log.openLog(path, true);
    log.logInfo("appended");
    lines = fileLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[2], MatchesRegex(R"(\[.*\] appended)"));
    EXPECT_EQ(readFile(dir / "logs" / "launcher_log.old.txt"), "previous run\n");
    EXPECT_EQ(log.logSnapshot().lines.size(), 4u);
}

TEST(LauncherLog, WithoutFileLinesAreKeptAndEchoed) {
    TempDir dir;
    writeFile(dir / "plain", "a file, not a folder");
    LauncherLog log;
    // The parent is a plain file, so the log file cannot be created; logging must carry on without
    // it.
    log.openLog(dir / "plain" / "launcher_log.txt", false);
    log.setEcho(true);
    ::testing::internal::CaptureStderr();
    log.logInfo("kept");
    log.gameOutput("out\n");
    // The echo has the file's form, with the time on the info line and the prefix on the game
    // line.
    std::string echoed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(echoed, std::regex(R"(\[\d\d:\d\d:\d\d\] kept\n  \| out\n)")))
        << echoed;
    EXPECT_EQ(log.logSnapshot().lines.size(), 2u);
    EXPECT_EQ(readFile(dir / "plain"), "a file, not a folder");
}

}  // namespace
}  // namespace launcher
