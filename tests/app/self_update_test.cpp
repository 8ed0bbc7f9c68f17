// The launcher's own update with real processes: a 1.4.0 launcher finds 1.5.0 on the stand-in
// service, swaps its file and restarts into it; wrong, unwritable and broken cases leave the
// running launcher as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/self_update_support.h"
#include "base/files.h"
#include "platform/single_instance.h"

namespace launcher {
namespace {

using namespace testing;

class SelfUpdate : public LauncherHome {
protected:
    void SetUp() override {
        LauncherHome::SetUp();
        launcherPath = root / "app" / "brickwald-launcher";
        placeProgram(LAUNCHER_1_4_0, launcherPath);
    }

    std::vector<std::string> launcherFolder() const { return listTree(launcherPath.parent_path()); }

    fs::path launcherPath;
};

TEST_F(SelfUpdate, FindsSwapsRestartsAndCleansUp) {
    addLauncherRelease("1.5.0", {{"brickwald-launcher", LAUNCHER_1_5_0}}, "launcher-1.5.0.tar.gz");
    startService();
    LauncherProcess old =
        startLauncher(launcherPath, {"--dir", dataDir.string(), "--no-install"}, kLauncherLifetime);
    // The old launcher ends by itself once it has started the new one.
    ASSERT_TRUE(old.wait(180));
    EXPECT_EQ(old.exitCode, 0) << old.output;
    ASSERT_TRUE(waitForLog("The launcher updated itself to 1.5.0")) << logs();
    // The new launcher's last word: its own update check.
    ASSERT_TRUE(waitForLog("The launcher is up to date (1.5.0)")) << logs();
    ASSERT_TRUE(endLaunchers());

    const std::string text = logs();
    for (const char* line :
         {"Updating the launcher from 1.4.0 to 1.5.0",
          "Launcher 1.5.0 is ready: it starts next time (or restart now)",
          "Restarting into the new launcher", "Starting launcher 1.5.0",
          "Brickwald Launcher 1.5.0 (linux-x64)", "The launcher is up to date (1.5.0)"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The running file is the new build, the old one was cleaned up by the new launcher, and no
    // download or unpack folder is left.
    EXPECT_EQ(readFile(launcherPath), readFile(LAUNCHER_1_5_0));
    EXPECT_EQ(launcherFolder(), std::vector<std::string>{"brickwald-launcher"});
}

TEST_F(SelfUpdate, AMislabelledBuildDoesNotLoop) {
    // Published as 1.5.0, but the program says it is 1.4.0.
    addLauncherRelease("1.5.0", {{"brickwald-launcher", LAUNCHER_1_4_0}}, "launcher-1.5.0.tar.gz");
    startService();
    LauncherProcess old =
        startLauncher(launcherPath, {"--dir", dataDir.string(), "--no-install"}, kLauncherLifetime);
    ASSERT_TRUE(old.wait(180));
    // Said at the restarted launcher's start, which then leaves its own update alone for good.
    ASSERT_TRUE(
        waitForLog("The launcher was updated to 1.5.0 but says it is 1.4.0: it won't "
                   "update itself again this time"))
        << logs();
    ASSERT_TRUE(endLaunchers());
    // The restarted launcher never asked again: one update in all.
    const std::string text = logs();
    std::size_t updates = 0;
    for (std::size_t at = text.find("Updating the launcher from"); at != std::string::npos;
         at = text.find("Updating the launcher from", at + 1)) {
        ++updates;
    }
    EXPECT_EQ(updates, 1u) << text;
}

TEST_F(SelfUpdate, AFolderItCannotWriteGivesCannotUpdate) {
    addLauncherRelease("1.5.0", {{"brickwald-launcher", LAUNCHER_1_5_0}}, "launcher-1.5.0.tar.gz");
    startService();
    ASSERT_EQ(chmod(launcherPath.parent_path().c_str(), 0555), 0);
    fs::path program = launcherPath;
    std::vector<std::string> args = {"--dir", dataDir.string(), "--no-install"};
    if (geteuid() == 0) {
        // Root writes into read-only folders: run the launcher as the unprivileged "nobody",
        // owning only its data and runtime folders.
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv";
        fs::create_directories(dataDir);
        ASSERT_EQ(chown(dataDir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((root / "run").c_str(), 65534, 65534), 0);
        program = "/usr/bin/setpriv";
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                   launcherPath.string()});
    }
    LauncherProcess run = startLauncher(program, args, kLauncherLifetime);
    EXPECT_TRUE(waitForLog("this one can't update itself")) << logs();
    ASSERT_TRUE(endLaunchers());
    ASSERT_TRUE(run.wait(90));
    EXPECT_NE(logs().find("Launcher 1.5.0 is out, but this one can't update itself: its folder (" +
                          launcherPath.parent_path().string() +
                          ") is read-only. Get it from 127.0.0.1:" + kServicePort + "/download"),
              std::string::npos)
        << logs();
    EXPECT_EQ(readFile(launcherPath), readFile(LAUNCHER_1_4_0));
}

struct BadArchive {
    std::string name;
    std::vector<std::pair<std::string, fs::path>> members;
    std::string file;
    std::string error;
};

TEST_F(SelfUpdate, BadArchivesAreRefusedAndTheLauncherStays) {
    const fs::path text = root / "not-a-program";
    writeFile(text, "#!/bin/sh\necho not a launcher\n");
    // A small native program stands in for the launcher: these archives are refused anyway.
    const fs::path program = "/bin/true";
    const std::vector<BadArchive> cases = {
        {"two programs",
         {{"brickwald-launcher", program}, {"bin/brickwald-launcher", program}},
         "two.zip",
         "The archive has more than one brickwald-launcher"},
        {"none (two folders deep)",
         {{"a/b/brickwald-launcher", program}},
         "deep.tar.gz",
         "The archive has no brickwald-launcher"},
        {"not for this system",
         {{"brickwald-launcher", text}},
         "script.tar.gz",
         "The archive's launcher is not a program for this system"},
    };
    startService();
    for (const BadArchive& c : cases) {
        fs::remove_all(releases);
        fs::create_directories(releases);
        addLauncherRelease("1.5.0", c.members, c.file);
        fs::remove_all(dataDir);
        LauncherProcess run = startLauncher(
            launcherPath, {"--dir", dataDir.string(), "--no-install"}, kLauncherLifetime);
        EXPECT_TRUE(waitForLog("The launcher could not update itself to 1.5.0: " + c.error +
                               " (it stays at 1.4.0)"))
            << c.name << "\n"
            << logs();
        // Ended from outside once the refusal is logged: the launcher was still running.
        ASSERT_TRUE(endLaunchers()) << c.name;
        ASSERT_TRUE(run.wait(90)) << c.name;
        EXPECT_EQ(readFile(launcherPath), readFile(LAUNCHER_1_4_0)) << c.name;
        EXPECT_EQ(launcherFolder(), std::vector<std::string>{"brickwald-launcher"}) << c.name;
    }
}

TEST_F(SelfUpdate, AKillDuringTheSwapLeavesALauncherThatStarts) {
    addLauncherRelease("1.5.0", {{"brickwald-launcher", LAUNCHER_1_5_0}}, "launcher-1.5.0.tar.gz");
    startService();
    // Kill the launcher once it is unpacking the new program beside itself (the swap follows),
    // a little later, and later still: whatever the moment, a launcher that starts is left
    // under the launcher's name.
    for (int delayMs : {0, 40, 150}) {
        placeProgram(LAUNCHER_1_4_0, launcherPath);
        fs::remove_all(dataDir);
        LauncherProcess run = startLauncher(
            launcherPath, {"--dir", dataDir.string(), "--no-install"}, kLauncherLifetime);
        bool sawNewFile = false;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!sawNewFile && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : launcherFolder()) {
                if (name.find("-update-unpack-") != std::string::npos || name.ends_with("-new")) {
                    sawNewFile = true;
                }
            }
            if (!sawNewFile) std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(sawNewFile) << logs();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(static_cast<pid_t>(run.process->id()), SIGKILL);
        ASSERT_TRUE(run.wait(90));
        ASSERT_TRUE(waitForNoLauncher());

        const ProgramRun help = runProgramIn(root.path(), {launcherPath.string(), "--help"});
        EXPECT_EQ(help.exitCode, 0) << delayMs;
        EXPECT_NE(help.out.find("brickwald-launcher [options]"), std::string::npos);
        const std::string now = readFile(launcherPath);
        EXPECT_TRUE(now == readFile(LAUNCHER_1_4_0) || now == readFile(LAUNCHER_1_5_0));
    }
}

}  // namespace
}  // namespace launcher
