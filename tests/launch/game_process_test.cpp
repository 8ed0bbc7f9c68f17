// Starts the sample game (tools/sample-game) as a real child process: on Linux through
// posix_spawn, on Windows through CreateProcess (under Wine in the Windows suite).
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "launch/game_launch.h"
#include "platform/names.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;

// A data folder with the sample game installed as version "1.3.0".
class GameProcessTest : public ::testing::Test {
protected:
    // Prepares a request that starts the installed sample game and keeps the launcher open; tests
    // change only the fields they are about.
    void SetUp() override {
        // Fatal, since with an empty path the folders below would be made relative to the current
        // directory.
        ASSERT_FALSE(dir.path().empty());
        std::filesystem::create_directories(versionFolder());
#ifdef _WIN32
        // Symbolic links need a privilege on Windows; a copy is the same program.
        std::filesystem::copy_file(SAMPLE_GAME_PATH, versionFolder() / platform::gameProgramName());
#else
        // The link gives the sample game the program name that startGame looks for in the
        // version's folder.
        std::filesystem::create_symlink(SAMPLE_GAME_PATH,
                                        versionFolder() / platform::gameProgramName());
#endif
        request.versionsDir = dir / "versions";
        // Also the game's working folder as long as the profile names none.
        request.dataDir = dir.path();
        request.version = "1.3.0";
        request.apiBase = "https://api.example";
        request.profile.visibility = LauncherVisibility::keep;
    }

    // Has to name the same folder as request.versionsDir and request.version, or startGame finds
    // no program.
    std::filesystem::path versionFolder() const {
        return dir / "versions" / "1.3.0";
    }

    // Runs watchGame like the frame loop until the game has ended (at most 20 s).
    GameEnd watchUntilEnd() {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            GameEnd end = watchGame(state, log);
            // The end is reported by one call only; a later watchGame answers that nothing ended.
            // Callers therefore keep this result if they want to check it.
            if (end.ended) return end;
            std::this_thread::sleep_for(2ms);
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty GameEnd goes back.
        ADD_FAILURE() << "the game did not end";
        return {};
    }

    std::vector<std::string> gameLines() const {
        std::vector<std::string> out;
        for (const LogLine& line : log.logSnapshot().lines) {
            if (line.kind == LogKind::game) out.push_back(line.text);
        }
        return out;
    }

    // Info and error lines without their time stamps; errors start with "E ".
    std::vector<std::string> launcherLines() const {
        std::vector<std::string> out;
        for (const LogLine& line : log.logSnapshot().lines) {
            if (line.kind == LogKind::game) continue;
            // The first 11 characters are the time stamp. Game lines are skipped before this point
            // because they are stored without one, and substr would throw on a text shorter than
            // that.
            out.push_back((line.kind == LogKind::error ? "E " : "") + line.text.substr(11));
        }
        return out;
    }

    bool hasGameLine(const std::string& text) const {
        for (const std::string& line : gameLines()) {
            if (line == text) return true;
        }
        return false;
    }

    // Declared first and so destroyed last: the folder is still there while the launch state and
    // its child are cleaned up.
    TempDir dir;
    LauncherLog log;
    LaunchState state;
    GameStartRequest request;
};

// Follows one ordinary run from start to end: the logged command, the arguments and folder as the
// game saw them, both output streams, and the state left behind after exit code 0.
TEST_F(GameProcessTest, OutputGoesToTheLogAndExitZeroEndsQuietly) {
    request.profile.args = "--lines 3 --stderr \"to stderr\" --long 20000";
    request.profile.width = 1280;
    request.profile.height = 720;
    state.hiddenWhilePlaying = false;
    EXPECT_EQ(startGame(state, request, log), GameStart::keep);
    EXPECT_EQ(state.phase, LaunchPhase::running);
    // The launcher stays open to read the output, so it is captured; with the close visibility it
    // is not.
    EXPECT_TRUE(state.process.captureOutput);
    std::string program = toUtf8(versionFolder() / platform::gameProgramName());
    ASSERT_FALSE(launcherLines().empty());
    // The command is logged in quoted form, so the argument with a blank keeps its quotes and the
    // line can be split back into the same arguments.
    EXPECT_EQ(launcherLines()[0], "Started " + program +
                                      " --size 1280 720 --lines 3 --stderr \"to stderr\" "
                                      "--long 20000 in " +
                                      toUtf8(dir.path()));

    GameEnd end = watchUntilEnd();
    EXPECT_TRUE(end.ended);
    EXPECT_FALSE(end.crashed || end.quit || end.showWindow);
    EXPECT_EQ(state.phase, LaunchPhase::idle);
    // The ended child is released, while its exit code stays readable in state.process.
    EXPECT_FALSE(state.process.child);
    EXPECT_EQ(state.process.exitCode, 0);
    EXPECT_FALSE(state.crashReport.crashed);
    EXPECT_EQ(launcherLines().back(), "Brickwald closed");

    EXPECT_TRUE(hasGameLine("arg 1: --size"));
    EXPECT_TRUE(hasGameLine("arg 5: 3"));
    EXPECT_TRUE(hasGameLine("arg 7: to stderr"));
    EXPECT_TRUE(hasGameLine("cwd: " + toUtf8(dir.path())));
    EXPECT_TRUE(hasGameLine("line 3"));
    EXPECT_TRUE(hasGameLine("to stderr"));  // standard error joins standard output
    // A 20000-byte line arrives in pieces of at most the log's partial-line limit.
    std::size_t xs = 0;
    // Adds up the pieces made only of x, because their number depends on how the output was cut.
    // An empty line also matches but adds 0.
    for (const std::string& line : gameLines()) {
        if (line.find_first_not_of('x') == std::string::npos) xs += line.size();
    }
    EXPECT_EQ(xs, 20000u);
    // watchGame does nothing once the game has ended.
    EXPECT_FALSE(watchGame(state, log).ended);
}

// Far more output than the log keeps, so the reading has to keep up with the game and the last
// lines must not be lost when it ends.
TEST_F(GameProcessTest, ManyLinesArriveInOrder) {
    request.profile.args = "--lines 30000";
    ASSERT_EQ(startGame(state, request, log), GameStart::keep);
    watchUntilEnd();
    std::vector<std::string> lines = gameLines();
    // The log keeps its last 4000 lines; the game's last lines must all be there, in order.
    ASSERT_GE(lines.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(lines[lines.size() - 100 + i], "line " + std::to_string(29901 + i));
    }
}

TEST_F(GameProcessTest, NonZeroExitIsACrashWithTheLastTwelveLines) {
    request.profile.visibility = LauncherVisibility::hide;
    request.profile.args = "--lines 20 --exit 1";
    // With the hide visibility startGame only tells the caller to hide the window and notes it in
    // the state; the note is what later makes watchGame ask for the window again.
    EXPECT_EQ(startGame(state, request, log), GameStart::hideWindow);
    EXPECT_TRUE(state.hiddenWhilePlaying);
    GameEnd end = watchUntilEnd();
    EXPECT_TRUE(end.crashed);
    EXPECT_TRUE(end.showWindow);
    EXPECT_FALSE(end.quit);
    // Cleared at the end, so the next game does not start with a leftover note.
    EXPECT_FALSE(state.hiddenWhilePlaying);
    EXPECT_EQ(launcherLines().back(), "E Brickwald crashed (exit code 1)");
    EXPECT_TRUE(state.crashReport.crashed);
    EXPECT_EQ(state.crashReport.exitCode, 1);
    std::string expected;
    // Of the 20 lines the last twelve are 9 to 20, each followed by a line break and without a
    // time stamp.
    for (int i = 9; i <= 20; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(state.crashReport.lastLines, expected);
}

#ifndef _WIN32
TEST_F(GameProcessTest, KilledBySignalCountsAsCrash) {
    request.profile.args = "--lines 2 --signal 15";
    // Set by hand before the start, as if the window had been closed during play. The start must
    // leave this wish standing, since the end is expected to ask for quitting.
    state.quitWhenGameEnds = true;
    state.hiddenWhilePlaying = true;
    ASSERT_EQ(startGame(state, request, log), GameStart::keep);
    GameEnd end = watchUntilEnd();
    EXPECT_TRUE(end.crashed);
    EXPECT_TRUE(end.quit);         // the window was closed while the game ran
    EXPECT_FALSE(end.showWindow);  // so it does not come back
    // A signal leaves no exit code of its own, so it is reported the way shells do it, as 128 plus
    // the signal number: 128 + 15 = 143, the number in the log line.
    EXPECT_EQ(state.process.exitCode, 128 + 15);
    EXPECT_EQ(launcherLines().back(), "E Brickwald crashed (exit code 143)");
    EXPECT_NE(state.crashReport.lastLines.find("line 2\n"), std::string::npos);
}
#else
// 259 is what Windows answers for a process that is still running: a game that ends with that
// code has ended all the same, and it is a crash like any other non-zero code.
TEST_F(GameProcessTest, ExitCode259IsAnEndNotARunningGame) {
    // This can only be tried on Windows, where exit codes are 32 bits wide. POSIX passes on the
    // low eight bits, which would turn 259 into 3.
    request.profile.args = "--lines 2 --exit 259";
    ASSERT_EQ(startGame(state, request, log), GameStart::keep);
    GameEnd end = watchUntilEnd();
    EXPECT_TRUE(end.ended);
    EXPECT_TRUE(end.crashed);
    EXPECT_EQ(state.process.exitCode, 259);
    EXPECT_EQ(launcherLines().back(), "E Brickwald crashed (exit code 259)");
    EXPECT_NE(state.crashReport.lastLines.find("line 2\n"), std::string::npos);
}

TEST_F(GameProcessTest, KilledBySignalCountsAsCrash) {
    GTEST_SKIP() << "Windows has no signals: a game's end is its exit code, tested above";
}
#endif

// Starts the game with stale launcher variables set in this process, and compares the names the
// game reports with those each combination of certificate and social token should give.
TEST_F(GameProcessTest, EnvironmentIsFiltered) {
    // The array lives until the test ends, so all four starts see the same variables. The mark is
    // not a launcher variable and has to get through each time.
    const testing::ScopedEnv set[] = {
        {"BRICKWALD_LAUNCHER_WAIT", "1"}, {"BRICKWALD_LAUNCHER_UPDATED_TO", "9.9.9"},
        {"BRICKWALD_CERT", "stale"},      {"BRICKWALD_SOCIAL", "stale"},
        {"BRICKWALD_API", "stale"},       {"BRICKWALD_TEST_MARK", "x"},
    };

    struct Case {
        std::string certificate, social;
        std::vector<std::string> names;
    } cases[] = {
        {"", "", {"BRICKWALD_TEST_MARK"}},
        {"c", "", {"BRICKWALD_CERT", "BRICKWALD_TEST_MARK"}},
        {"c", "s", {"BRICKWALD_API", "BRICKWALD_CERT", "BRICKWALD_SOCIAL", "BRICKWALD_TEST_MARK"}},
        {"", "s", {"BRICKWALD_API", "BRICKWALD_SOCIAL", "BRICKWALD_TEST_MARK"}},
    };
    for (const Case& c : cases) {
        // A fresh log and state for each case, so that lines from an earlier game are not counted
        // again. watchUntilEnd works on the fixture's own pair, hence the separate loop below.
        LauncherLog caseLog;
        LaunchState caseState;
        request.certificate = c.certificate;
        request.socialToken = c.social;
        ASSERT_EQ(startGame(caseState, request, caseLog), GameStart::keep);
        while (!watchGame(caseState, caseLog).ended)
            std::this_thread::sleep_for(2ms);
        std::vector<std::string> names;
        for (const LogLine& line : caseLog.logSnapshot().lines) {
            // Only the variables this test set: the test run's own BRICKWALD_ settings pass
            // through like any other variable.
            if (line.kind == LogKind::game && line.text.rfind("env: ", 0) == 0) {
                // Drops the five characters of "env: ", the prefix tested just above; the
                // remainder is the variable's name.
                const std::string name = line.text.substr(5);
                for (const testing::ScopedEnv& variable : set) {
                    if (name == variable.name()) names.push_back(name);
                }
            }
            // Values are never printed by the game nor logged by the launcher.
            EXPECT_EQ(line.text.find("stale"), std::string::npos);
        }
        EXPECT_EQ(names, c.names) << c.certificate << "/" << c.social;
    }
}

// Tells apart a program file that is absent, found before any start is tried, and one that exists
// but that the system refuses to run. Both leave the phase idle and put a message in the status.
TEST_F(GameProcessTest, MissingProgramAndUnstartableProgram) {
    request.version = "0.0.1";
    EXPECT_EQ(startGame(state, request, log), GameStart::notInstalled);
    EXPECT_EQ(state.phase, LaunchPhase::idle);
    std::string text = std::string("Version 0.0.1 is not installed properly (no ") +
                       platform::gameProgramName() + ")";
    EXPECT_EQ(state.status, text);
    // The status shown to the user and the error in the log are the same text.
    EXPECT_EQ(launcherLines().back(), "E " + text);

    // A program file that cannot be executed.
    std::filesystem::create_directories(dir / "versions" / "0.0.2");
    // The file exists, so the check for an installed version passes and the failure comes from the
    // start itself.
    testing::writeFile(dir / "versions" / "0.0.2" / platform::gameProgramName(), "not a program");
    request.version = "0.0.2";
    EXPECT_EQ(startGame(state, request, log), GameStart::failed);
    EXPECT_EQ(state.status.rfind("Could not start the game: ", 0), 0u) << state.status;
    // The system's reason follows the prefix. Its wording differs between platforms, so only its
    // presence is checked.
    EXPECT_GT(state.status.size(), std::string("Could not start the game: ").size());
    EXPECT_EQ(state.phase, LaunchPhase::idle);
}

TEST_F(GameProcessTest, GameFolderFromTheProfile) {
    request.profile.gameDir = toUtf8(dir / "game dir" / "nested");
    EXPECT_EQ(gameFolderFor(request.profile, dir.path()), dir / "game dir" / "nested");
    // The nested folder does not exist yet, and a start in a missing working folder fails, so it
    // has to be prepared before startGame.
    prepareGameFolder(gameFolderFor(request.profile, dir.path()));
    request.profile.fullscreen = true;
    ASSERT_EQ(startGame(state, request, log), GameStart::keep);
    watchUntilEnd();
    EXPECT_TRUE(hasGameLine("cwd: " + request.profile.gameDir));
    EXPECT_TRUE(hasGameLine("arg 1: --fullscreen"));
    // A profile without a game folder falls back to the data folder.
    Profile plain;
    EXPECT_EQ(gameFolderFor(plain, dir.path()), dir.path());
}

// The game is held back by a file: it waits for "go" and only then creates "alive". Seeing "alive"
// appear after "go" proves that it was still running after the launcher had let go of it.
TEST_F(GameProcessTest, CloseVisibilityLetsTheGameRunOn) {
    request.profile.visibility = LauncherVisibility::close;
    // Single quotes: inside them a backslash (a Windows path's separator) is an ordinary character.
    request.profile.args =
        "--wait-for '" + toUtf8(dir / "go") + "' --touch '" + toUtf8(dir / "alive") + "'";
    EXPECT_EQ(startGame(state, request, log), GameStart::quit);
    EXPECT_EQ(state.phase, LaunchPhase::running);
    EXPECT_FALSE(state.process.child);  // let go
    // Nobody will be left to read the output once the launcher has quit, so it is not captured.
    EXPECT_FALSE(state.process.captureOutput);
    // With no child to watch there is no end to report, although the phase still says running.
    EXPECT_FALSE(watchGame(state, log).ended);
    // Checked before "go" is written; a file that was already there would prove nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "alive"));
    testing::writeFile(dir / "go", "");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(dir / "alive") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "alive"));
}

#ifndef _WIN32
// The launcher process itself goes away (a forked stand-in that starts the game and exits at
// once); the game finishes its work regardless.
TEST_F(GameProcessTest, GameOutlivesTheLauncher) {
    // Both paths are built before the fork, so the test and the forked process use the same ones.
    std::string marker = toUtf8(dir / "outlived");
    std::string go = toUtf8(dir / "go");
    pid_t launcherPid = ::fork();
    ASSERT_GE(launcherPid, 0);
    // Only the forked copy runs this branch. It leaves through _exit, which skips destructors and
    // exit handlers, so the copied test program neither writes out buffered output a second time
    // nor goes on running tests. Code 0 means the game was started, 3 that it was not.
    if (launcherPid == 0) {
        platform::ProcessSpec spec;
        spec.args = {SAMPLE_GAME_PATH, "--wait-for", go, "--touch", marker};
        spec.environment = platform::currentEnvironment();
        // A captured output would be a pipe whose reading end disappears together with this
        // process.
        spec.captureOutput = false;
        std::string error;
        auto child = platform::ChildProcess::start(spec, error);
        ::_exit(child ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(launcherPid, &status, 0), launcherPid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));  // still waiting when its parent is gone
    testing::writeFile(go, "");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Waits for the content and not just the file, which can be visible before anything has been
    // written to it.
    while (readFile(marker) != "done" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(readFile(marker), "done");
}

TEST(ChildProcess, InheritsNoOtherDescriptorsAndRunsInItsOwnSession) {
    TempDir dir;
    // Without O_CLOEXEC a descriptor normally passes to a started program, so it stays out of the
    // game only if the start takes care of it.
    int plain = ::open((dir / "open.txt").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
    // Below 3 it would be one of the standard descriptors, which the child is given anyway.
    ASSERT_GE(plain, 3);
    platform::ProcessSpec spec;
    // Descriptor 1 is the counterpart: it must be reported open, which shows that the game's check
    // can tell the two apart.
    spec.args = {SAMPLE_GAME_PATH, "--check-fd", std::to_string(plain), "--check-fd", "1"};
    spec.environment = platform::currentEnvironment();
    std::string error;
    auto child = platform::ChildProcess::start(spec, error);
    ASSERT_TRUE(child) << error;
    // A session of its own keeps the game away from signals meant for the launcher's terminal,
    // such as Ctrl+C or a hang-up.
    EXPECT_NE(::getsid(static_cast<pid_t>(child->id())), ::getsid(0));
    std::string output;
    // Starts at a value that a clean exit does not give, so the 0 expected below has to come from
    // hasEnded.
    int exitCode = -1;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Output is read to its end before the exit is awaited; a child with a full pipe would
        // block while writing and never exit. Only noData leads to a pause, so waiting output is
        // read on at once.
        platform::ReadResult result = child->readOutput(output, 8192);
        if (result == platform::ReadResult::finished) break;
        if (result == platform::ReadResult::noData) std::this_thread::sleep_for(2ms);
    }
    // The output can end slightly before the process does, so its end is asked for until it is
    // confirmed.
    while (!child->hasEnded(exitCode))
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find("fd " + std::to_string(plain) + " closed\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("fd 1 open\n"), std::string::npos);
    ::close(plain);
    // Asking again gives the same answer.
    EXPECT_TRUE(child->hasEnded(exitCode));
    EXPECT_EQ(exitCode, 0);
}

#else
TEST_F(GameProcessTest, GameOutlivesTheLauncher) {
    GTEST_SKIP() << "the stand-in launcher is a forked process; a Windows child is never tied "
                    "to its parent's life";
}

TEST(ChildProcess, InheritsNoOtherDescriptorsAndRunsInItsOwnSession) {
    GTEST_SKIP() << "descriptors and sessions are POSIX; CreateProcess passes only the "
                    "standard handles it is given";
}
#endif  // !_WIN32

// Each start must give back no child, and the first two must also explain why. The cases are an
// empty argument list, a missing program, a bare name and a missing working folder.
TEST(ChildProcess, StartFailures) {
    std::string error;
    platform::ProcessSpec spec;
    EXPECT_FALSE(platform::ChildProcess::start(spec, error));
    EXPECT_FALSE(error.empty());
    spec.args = {"/nonexistent/brickwald"};
    // Emptied so that the message of the first failure cannot pass for the second one's.
    error.clear();
    EXPECT_FALSE(platform::ChildProcess::start(spec, error));
    EXPECT_FALSE(error.empty());
#ifndef _WIN32
    // The system's own text for a missing file, passed through unchanged; Windows words it
    // differently.
    EXPECT_EQ(error, "No such file or directory");
#endif
    // Not searched in PATH, and never through a shell.
    spec.args = {"true"};
    EXPECT_FALSE(platform::ChildProcess::start(spec, error));
    // The program is a good one again, which leaves the missing folder as the only reason to fail.
    // The child must not quietly start in another folder.
    spec.args = {SAMPLE_GAME_PATH};
    spec.workingDirectory = "/nonexistent-folder";
    EXPECT_FALSE(platform::ChildProcess::start(spec, error));
}

}  // namespace
}  // namespace launcher
