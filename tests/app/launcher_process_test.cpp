// The real brickwald-launcher program, run headless (BRICKWALD_LAUNCHER_HEADLESS=SECONDS):
// exit codes and one launcher per data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/process.h"
#include "support/launcher_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::TempDir;

namespace fs = std::filesystem;

using LauncherRun = testing::LauncherProcess;

// Starts the launcher with `args`; `headlessSeconds` is how long it runs; extra "NAME=value"s.
LauncherRun startLauncher(const std::vector<std::string>& args, const std::string& headlessSeconds,
                          const std::vector<std::string>& extraEnvironment = {}) {
    return testing::startLauncherProgram(BRICKWALD_LAUNCHER_PATH, args, headlessSeconds,
                                         extraEnvironment);
}

// Waits until the launcher's log holds `text` at least `times` times.
bool waitForLog(const fs::path& dataDir, const std::string& text, double seconds = 90,
                std::size_t times = 1) {
    return testing::waitUntil(
        [&] {
            const std::string log = readFile(dataDir / "launcher_log.txt");
            std::size_t found = 0;
            for (std::size_t at = log.find(text); at != std::string::npos;
                 at = log.find(text, at + text.size())) {
                ++found;
            }
            return found >= times;
        },
        std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
}

struct ExitCase {
    std::vector<std::string> args;
    int exitCode;
    std::string stdoutHas;
    std::string stderrHas;
};

TEST(LauncherProgram, ExitCodes) {
    TempDir dir;
    const std::string data = (dir / "data").string();
    const std::vector<ExitCase> cases = {
        {{"--help"}, 0, "brickwald-launcher [options]", ""},
        {{"--bogus", "-h"}, 0, "brickwald-launcher [options]", ""},
        {{"--gui"}, 2, "missing value for --gui", ""},
        {{"--dir", data, "--offline"}, 0, "", ""},
#ifndef _WIN32
        // Nothing is installed in the temporary home: the uninstall has nothing to remove. (On
        // Windows it acts on the user's registry and programs folder, which no variable moves;
        // its pieces are tested under Wine by platform_windows_install_test.)
        {{"--dir", data, "--uninstall", "--yes"}, 0, "The Brickwald launcher is uninstalled", ""},
#endif
    };
    // The user's own folders are never touched: installs and uninstalls go to a temporary home.
    const std::vector<std::string> home = {
        "HOME=" + (dir / "home").string(),
        "XDG_DATA_HOME=" + (dir / "home" / ".local" / "share").string(),
        "XDG_CONFIG_HOME=" + (dir / "home" / ".config").string()};
    for (const ExitCase& c : cases) {
        LauncherRun run = startLauncher(c.args, "0.3", home);
        ASSERT_TRUE(run.wait()) << c.args[0];
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        // Standard error shares the pipe with standard output.
        EXPECT_NE(run.output.find(c.stdoutHas), std::string::npos) << run.output;
    }
}

TEST(LauncherProgram, OneLauncherPerDataFolder) {
    TempDir dir;
    const fs::path data = dir / "data";
    // Long enough that the launchers below start while it runs, however loaded the machine.
    LauncherRun first = startLauncher({"--dir", data.string(), "--offline"}, "30");
    ASSERT_TRUE(waitForLog(data, "Offline: nothing will be fetched"));

    // A second launcher on the same folder, spelt with other letter case, asks the first one
    // to show itself and ends with 0. The first takes each request before the next comes (two
    // in one frame show the window once).
    std::size_t asked = 0;
    for (const fs::path& same : {data, dir / "DATA"}) {
        LauncherRun second = startLauncher({"--dir", same.string(), "--offline"}, "4");
        ASSERT_TRUE(second.wait(60));
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_TRUE(waitForLog(data, "asked this one to show", 60, ++asked)) << asked;
    }
    // Nothing was made for the other spelling (where names ignore case it is the same folder).
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"data"});

    // A launcher on another folder runs side by side.
    LauncherRun other = startLauncher({"--dir", (dir / "other").string(), "--offline"}, "0.5");
    ASSERT_TRUE(other.wait());
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_NE(readFile(dir / "other" / "launcher_log.txt").find("Data folder: "),
              std::string::npos);

    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.exitCode, 0);
    // Standard output is in text mode on Windows: line ends there are CR LF.
    std::string out = first.output;
    std::erase(out, '\r');
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') >= 2, true) << out;
    EXPECT_NE(out.find("show request\nshow request\n"), std::string::npos) << out;
}

TEST(LauncherProgram, SameFolderThroughALinkIsTheSameLauncher) {
    TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    std::error_code ec;
    fs::create_directory_symlink(data, dir / "link", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    // Long enough that the second launcher starts while it runs, however loaded the machine.
    LauncherRun first = startLauncher({"--dir", data.string(), "--offline"}, "30");
    ASSERT_TRUE(waitForLog(data, "Offline: nothing will be fetched"));
    LauncherRun second = startLauncher({"--dir", (dir / "link").string(), "--offline"}, "3");
    ASSERT_TRUE(second.wait(60));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("already running on this data folder"), std::string::npos)
        << second.output;
    // The first one's log was neither rotated nor written over, and it says why it showed itself.
    EXPECT_TRUE(waitForLog(data, "Another launcher was started on this data folder"));
    EXPECT_FALSE(fs::exists(data / "launcher_log.old.txt"));
    ASSERT_TRUE(first.wait());
    EXPECT_NE(first.output.find("show request"), std::string::npos);
}

TEST(LauncherProgram, LauncherStartedByALauncherWaitsForTheOldOne) {
    TempDir dir;
    const fs::path data = dir / "data";
    LauncherRun old = startLauncher({"--dir", data.string(), "--offline"}, "1.5");
    ASSERT_TRUE(waitForLog(data, "Offline: nothing will be fetched"));
    LauncherRun next =
        startLauncher({"--dir", data.string(), "--offline"}, "0.2", {"BRICKWALD_LAUNCHER_WAIT=1"});
    ASSERT_TRUE(old.wait());
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(old.output.find("show request"), std::string::npos);
    // The new launcher ran (its log replaced the old one's, which was kept aside).
    EXPECT_TRUE(waitForLog(data, "Offline: nothing will be fetched"));
    EXPECT_TRUE(fs::exists(data / "launcher_log.old.txt"));
}

}  // namespace
}  // namespace launcher
