// The launcher's own files beside it, in a temporary folder: the clean-up removes only the files
// the swap and the update made, by their exact names; an update cut short between its two renames
// is put back; the uninstall's sweep takes unpack folders only when they hold nothing but the
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/files.h"
#include "platform/names.h"
#include "release/launcher_update.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;

// Every path below `root`, relative, folders included.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(fs::relative(entry.path(), root).generic_string());
    }
    return paths;
}

class LauncherFiles : public ::testing::Test {
protected:
    fs::path launcher() const { return dir / platform::launcherProgramName(); }
    // stem + suffix + extension beside the launcher ("brickwald-launcher.old-0123456789ab").
    std::string besideName(const std::string& suffix) const {
        return toUtf8(launcher().stem()) + suffix + toUtf8(launcher().extension());
    }

    TempDir dir;
};

TEST_F(LauncherFiles, TheCleanUpRemovesOnlyFilesWithTheNamesItMade) {
    writeFile(launcher(), "running launcher");
    const std::string prefix = kLauncherUpdatePrefix;
    const struct {
        std::string path;
        bool removed;
    } cases[] = {
        {besideName(".old"), true},
        {besideName(".old-0123456789ab"), true},
        {prefix + "0123456789ab-launcher-1.5.0.tar.gz", true},
        {prefix + "0123456789ab-new", true},
        {prefix + "probe-0123456789ab", true},
        {prefix + "install-0123456789ab", true},
        // Names that only start alike, and the player's folders under the launcher's names.
        {besideName(".old-photos"), false},
        {besideName(".old-0123456789AC"), false},
        {prefix + "notes", false},
        {prefix + "probe-x", false},
        {besideName(".old") + "-dir/photos/a.jpg", false},
        {prefix + "0123456789ab-folder/a.jpg", false},
        {prefix + "unpack-0123456789ab/" + platform::launcherProgramName(), false},
        {"notes.txt", false},
        // A cut update's partial download and its record: the next update continues them.
        {std::string(kLauncherPartialPrefix) + std::string(128, 'a'), false},
        {std::string(kLauncherPartialPrefix) + std::string(128, 'a') + ".resume", false},
    };
    for (const auto& c : cases)
        writeFile(dir / c.path, "x");
    EXPECT_TRUE(cleanUpOldLaunchers(launcher()));
    std::set<std::string> left = tree(dir.path());
    EXPECT_TRUE(left.contains(toUtf8(launcher().filename())));
    for (const auto& c : cases)
        EXPECT_EQ(left.contains(c.path), !c.removed) << c.path;

    // Folders of the player's under the old launcher's very name and under the update's prefix.
    writeFile(dir / besideName(".old") / "photos" / "a.jpg", "a photo");
    writeFile(dir / (prefix + "0123456789ab-new") / "b.txt", "notes");
    EXPECT_FALSE(cleanUpOldLaunchers(launcher()));
    left = tree(dir.path());
    EXPECT_TRUE(left.contains(besideName(".old") + "/photos/a.jpg"));
    EXPECT_TRUE(left.contains(prefix + "0123456789ab-new/b.txt"));
    fs::remove_all(dir / (prefix + "0123456789ab-new"));

    // Kept while an update runs: the update's own files.
    writeFile(dir / (prefix + "0123456789ab-new"), "new launcher");
    EXPECT_FALSE(cleanUpOldLaunchers(launcher(), true));
    EXPECT_TRUE(fs::exists(dir / (prefix + "0123456789ab-new")));

    // The swap does not clear a folder of the player's from the old launcher's place.
    writeFile(dir / (prefix + "0123456789ab-new"), "new launcher");
    std::string error;
    EXPECT_FALSE(replaceRunningLauncher(launcher(), dir / (prefix + "0123456789ab-new"), error));
    EXPECT_EQ(error, "Could not clear " + besideName(".old") + ": a folder has that name");
    EXPECT_EQ(readFile(launcher()), "running launcher");
    EXPECT_EQ(readFile(dir / besideName(".old") / "photos" / "a.jpg"), "a photo");
}

// Killed between the swap's two renames (where the system cannot keep the old name by a second
// link): no launcher under its name, the old one under ".old". The next start puts it back,
// whether it is started under the ".old" name or finds the installed program missing.
TEST_F(LauncherFiles, AnInterruptedSwapIsPutBack) {
    const fs::path old = oldLauncherPath(launcher());
    writeFile(old, "old launcher");
    const std::optional<fs::path> own = swappedOutOf(old);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, launcher());
    EXPECT_FALSE(swappedOutOf(launcher()));
    EXPECT_TRUE(restoreInterruptedSwap(launcher()));
    EXPECT_EQ(readFile(launcher()), "old launcher");
    EXPECT_FALSE(fs::exists(old));
    // With the launcher in place there is nothing to put back.
    writeFile(old, "older");
    EXPECT_FALSE(restoreInterruptedSwap(launcher()));
    EXPECT_EQ(readFile(launcher()), "old launcher");
}

TEST_F(LauncherFiles, TheUninstallTakesUnpackFoldersThatHoldOnlyTheProgram) {
    const std::string program = platform::launcherProgramName();
    const std::string prefix = std::string(kLauncherUpdatePrefix) + "unpack-";
    writeFile(dir / (prefix + "0123456789ab") / program, "a launcher");
    writeFile(dir / (prefix + "1123456789ab") / "build" / program, "a launcher");
    writeFile(dir / (prefix + "2123456789ab") / program, "a launcher");
    writeFile(dir / (prefix + "2123456789ab") / "notes.txt", "mine");
    writeFile(dir / (prefix + "photos") / program, "not an unpack folder's name");
    writeFile(launcher(), "installed launcher");
    removeUpdateLeftovers(launcher());
    EXPECT_EQ(tree(dir.path()),
              (std::set<std::string>{toUtf8(launcher().filename()), prefix + "2123456789ab",
                                     prefix + "2123456789ab/" + program,
                                     prefix + "2123456789ab/notes.txt", prefix + "photos",
                                     prefix + "photos/" + program}));
}

}  // namespace
}  // namespace launcher::testing
