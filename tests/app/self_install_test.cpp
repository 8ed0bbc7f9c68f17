// The launcher's installation of itself with real processes in a temporary home: the first start
// from a download folder installs and starts the installed copy, an older copy hands over to a
// newer installed one, --install's exit codes, and --uninstall --yes removes exactly what the
// install made.
#include <gtest/gtest.h>

#include "app/self_update_support.h"
#include "base/files.h"
#include "base/log.h"
#include "platform/single_instance.h"
#include "profiles/profile_store.h"

namespace launcher {
namespace {

using namespace testing;

class SelfInstall : public LauncherHome {
protected:
    fs::path installFolder() const { return home / ".local/share/brickwald-launcher"; }
    fs::path installed() const { return installFolder() / "brickwald-launcher"; }
    fs::path menuEntry() const {
        return home / ".local/share/applications/brickwald-launcher.desktop";
    }
    fs::path desktopEntry() const { return home / "Desktop/brickwald-launcher.desktop"; }

    // Every launcher of these tests is offline: the install needs no service.
    std::vector<std::string> args() const { return {"--dir", dataDir.string(), "--offline"}; }
};

TEST_F(SelfInstall, FirstStartInstallsAndStartsTheInstalledCopy) {
    fs::create_directories(home / "Desktop");
    const fs::path download = root / "Downloads" / "brickwald-launcher";
    placeProgram(LAUNCHER_1_4_0, download);

    LauncherProcess first = startLauncher(download, args(), "3");
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(waitForLog("Data folder: "));  // the installed copy runs
    ASSERT_TRUE(waitForNoLauncher());

    EXPECT_EQ(readFile(installed()), readFile(LAUNCHER_1_4_0));
    EXPECT_TRUE(fs::exists(installFolder() / "Brickfont-OFL.txt"));
    EXPECT_NE(readFile(installFolder() / "Brickfont-OFL.txt").find("SIL OPEN FONT LICENSE"),
              std::string::npos);
    const std::string entry = readFile(menuEntry());
    EXPECT_NE(entry.find("X-Brickwald-Version=1.4.0\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"" + installed().string() + "\"\n"), std::string::npos) << entry;
    EXPECT_EQ(readFile(desktopEntry()), entry);
    // The copy that ran is the installed one.
    EXPECT_NE(logs().find("Brickwald Launcher 1.4.0 (linux-x64)"), std::string::npos);

    // The installed copy started itself: it only refreshes its entry. A removed desktop entry
    // stays removed, a removed menu entry comes back.
    fs::remove(desktopEntry());
    fs::remove(menuEntry());
    const ProgramRun again =
        runProgramIn(root.path(), {installed().string(), "--install", "--dir", dataDir.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(fs::exists(menuEntry()));
    EXPECT_FALSE(fs::exists(desktopEntry()));
}

TEST_F(SelfInstall, AnOlderCopyHandsOverToANewerInstalledOne) {
    const ProgramRun install =
        runProgramIn(root.path(), {LAUNCHER_1_5_0, "--install", "--dir", dataDir.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_EQ(readFile(installed()), readFile(LAUNCHER_1_5_0));

    const fs::path download = root / "Downloads" / "brickwald-launcher";
    placeProgram(LAUNCHER_1_4_0, download);
    LauncherProcess older = startLauncher(download, args(), "2");
    ASSERT_TRUE(older.wait());
    EXPECT_EQ(older.exitCode, 0);
    ASSERT_TRUE(waitForLog("Brickwald Launcher 1.5.0 (linux-x64)")) << logs();
    ASSERT_TRUE(waitForNoLauncher());
    // Nothing changed in the install.
    EXPECT_EQ(readFile(installed()), readFile(LAUNCHER_1_5_0));
    EXPECT_NE(readFile(menuEntry()).find("X-Brickwald-Version=1.5.0"), std::string::npos);

    // A newer copy updates the older install instead.
    const ProgramRun downgrade =
        runProgramIn(root.path(), {LAUNCHER_1_4_0, "--install", "--dir", dataDir.string()});
    EXPECT_EQ(downgrade.exitCode, 0);
    EXPECT_EQ(readFile(installed()), readFile(LAUNCHER_1_5_0));
}

TEST_F(SelfInstall, InstallExitCodes) {
    struct Case {
        std::string program;
        std::string extraEnvironment;
        int exitCode;
        std::string says;
    };
    const std::vector<Case> cases = {
        {BRICKWALD_DEV_LAUNCHER, "", 2, "This launcher's version isn't one: it won't install"},
        {LAUNCHER_1_4_0, "HOME=relative", 1,
         "Can't tell where to install the launcher: it runs from here"},
        {LAUNCHER_1_4_0, "", 0, "Installing the launcher in "},
        {LAUNCHER_1_5_0, "", 0, "Updating the installed launcher from 1.4.0 to 1.5.0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment;
        if (!c.extraEnvironment.empty()) {
            environment = {c.extraEnvironment, "XDG_DATA_HOME="};
        }
        LauncherProcess run =
            startLauncher(c.program, {"--install", "--dir", dataDir.string()}, "1", environment);
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.program << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST_F(SelfInstall, UninstallRemovesWhatItMadeAndNothingElse) {
    fs::create_directories(home / "Desktop");
    writeFile(home / ".local/share/applications/other.desktop", "[Desktop Entry]\n");
    writeFile(home / "Desktop/notes.txt", "mine");
    writeFile(dataDir / "saves" / "world.dat", "a world");
    const std::vector<std::string> before = listTree(root.path());

    const ProgramRun install =
        runProgramIn(root.path(), {LAUNCHER_1_4_0, "--install", "--dir", dataDir.string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_TRUE(fs::exists(installed()));
    ASSERT_TRUE(fs::exists(desktopEntry()));

    // Refused while a launcher runs on the data folder.
    LauncherProcess running = startLauncher(installed(), args(), kLauncherLifetime);
    ASSERT_TRUE(waitForLog("Offline: nothing will be fetched"));
    const ProgramRun refused = runProgramIn(
        root.path(), {installed().string(), "--uninstall", "--yes", "--dir", dataDir.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("The Brickwald launcher is open: close it (and the game), then "
                               "uninstall it again."),
              std::string::npos)
        << refused.err;
    ASSERT_TRUE(endLaunchers());
    ASSERT_TRUE(running.wait());
    fs::remove(dataDir / "launcher_log.txt");
    fs::remove(dataDir / "launcher_log.old.txt");

    // The installed copy uninstalls itself.
    const ProgramRun removed = runProgramIn(
        root.path(), {installed().string(), "--uninstall", "--yes", "--dir", dataDir.string()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_NE(removed.err.find("The Brickwald launcher is uninstalled. Your worlds are still in " +
                               dataDir.string() + "."),
              std::string::npos)
        << removed.err;
    // Only the logs of the runs are new (in the data folder, which the uninstall never touches).
    std::vector<std::string> after = listTree(root.path());
    std::erase_if(after, [](const std::string& name) {
        // The runs' own files: logs and profiles in the data folder, the single-instance lock
        // in the runtime folder, the captured input and output.
        return name.starts_with("data/launcher_") || name.starts_with("run/") ||
               name == "program.in" || name == "program.out" || name == "program.err";
    });
    EXPECT_EQ(after, before);
}

// The data folder, or a profile's game folder, inside the install folder: removing the folder
// would take the worlds with it, so the uninstall refuses and changes nothing, not even the menu
// entry. (It used to remove the whole folder and then say the worlds were still there.)
TEST_F(SelfInstall, UninstallRefusesWhenWorldsAreInsideTheInstallFolder) {
    struct Case {
        const char* name;
        fs::path data;        // the data folder
        fs::path gameFolder;  // a profile's game folder; empty: the default one, in the data folder
        std::string says;
    };
    const std::vector<Case> cases = {
        {"the data folder",
         installFolder() / "data",
         {},
         "The data folder " + (installFolder() / "data").string() +
             " is inside the install folder " + installFolder().string() +
             ", so the uninstall removes nothing: your worlds stay where they are. Move the data "
             "folder out of it, then uninstall again."},
        {"a profile's game folder", dataDir, installFolder() / "worlds",
         "The game folder " + (installFolder() / "worlds").string() +
             " of the profile Modded is inside the install folder " + installFolder().string() +
             ", so the uninstall removes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun install =
            runProgramIn(root.path(), {LAUNCHER_1_4_0, "--install", "--dir", c.data.string()});
        ASSERT_EQ(install.exitCode, 0) << install.err;
        writeFile(c.data / "saves" / "world1" / "level.dat", "a world");
        if (!c.gameFolder.empty()) {
            ProfileStore profiles;
            Profile modded = profiles.currentProfile();
            modded.name = "Modded";
            modded.gameDir = c.gameFolder.string();
            profiles.addProfile(modded);
            LauncherLog log;
            ASSERT_TRUE(profiles.saveProfiles(c.data / kProfilesFileName, log));
            writeFile(c.gameFolder / "saves" / "world2" / "level.dat", "another world");
        }
        std::vector<std::string> before = listTree(root.path());

        const ProgramRun refused = runProgramIn(
            root.path(), {installed().string(), "--uninstall", "--yes", "--dir", c.data.string()});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("Your worlds are still in"), std::string::npos) << refused.err;
        std::vector<std::string> after = listTree(root.path());
        // The runs' own files: logs, the single-instance locks, the captured output.
        const auto ownFiles = [](const std::string& name) {
            return name.find("launcher_log") != std::string::npos || name.starts_with("run/") ||
                   name.starts_with("program.");
        };
        std::erase_if(after, ownFiles);
        std::erase_if(before, ownFiles);
        EXPECT_EQ(after, before);
        fs::remove_all(installFolder());
        fs::remove_all(dataDir);
    }
}

// Files of the player's in the install folder stay, and so does the folder that holds them:
// beside an installed launcher, and in a folder holding no launcher at all.
TEST_F(SelfInstall, UninstallLeavesThePlayersFilesInTheInstallFolder) {
    for (const bool withLauncher : {true, false}) {
        SCOPED_TRACE(withLauncher ? "beside the launcher" : "without a launcher");
        if (withLauncher) {
            const ProgramRun install =
                runProgramIn(root.path(), {LAUNCHER_1_4_0, "--install", "--dir", dataDir.string()});
            ASSERT_EQ(install.exitCode, 0) << install.err;
            ASSERT_TRUE(fs::exists(installFolder() / "Brickfont-OFL.txt"));
        }
        writeFile(installFolder() / "notes.txt", "mine");
        writeFile(installFolder() / "mods" / "a.jar", "a mod");
        const fs::path program = withLauncher ? installed() : fs::path(LAUNCHER_1_4_0);
        const ProgramRun removed = runProgramIn(
            root.path(), {program.string(), "--uninstall", "--yes", "--dir", dataDir.string()});
        EXPECT_EQ(removed.exitCode, 0) << removed.err;
        EXPECT_NE(
            removed.err.find("The Brickwald launcher is uninstalled. Your worlds are still in " +
                             dataDir.string() + "."),
            std::string::npos)
            << removed.err;
        EXPECT_NE(removed.err.find(installFolder().string() +
                                   " holds files that are not the launcher's: it stays"),
                  std::string::npos)
            << removed.err;
        EXPECT_EQ(listTree(installFolder()),
                  (std::vector<std::string>{"mods", "mods/a.jar", "notes.txt"}));
        EXPECT_FALSE(fs::exists(menuEntry()));
        fs::remove_all(installFolder());
    }
}

// An install folder whose path holds a line break (from XDG_DATA_HOME) would put a line of
// someone else's choosing into the menu entry, such as another Exec=; bytes that are not UTF-8
// make an entry other programs cannot read. The install is refused before anything is written.
TEST_F(SelfInstall, AnInstallPathWithALineBreakOrBytesThatAreNotUtf8IsRefused) {
    const struct {
        const char* name;
        std::string dataHome;
        std::string shown;
    } cases[] = {
        {"a line break", (root / "share\nExec=touch /tmp/owned").string(),
         (root / "share\\x0AExec=touch /tmp/owned").string()},
        {"bytes that are not UTF-8", (root / "share\xff").string(), (root / "share\\xFF").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherProcess run =
            startLauncher(LAUNCHER_1_4_0, {"--install", "--dir", dataDir.string()}, "1",
                          {"XDG_DATA_HOME=" + c.dataHome});
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("The install folder's path " + c.shown +
                                  "/brickwald-launcher holds a line break, another control "
                                  "character or bytes that are not UTF-8: the launcher won't "
                                  "install there"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(c.dataHome));
    }
}

}  // namespace
}  // namespace launcher
