// Which version a profile plays, the installed-versions scan and the versions kept after an
// install.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/names.h"
#include "profiles/profile_store.h"
#include "release/install_flow.h"
#include "release/manifests.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::TempDir;
using testing::writeFile;

// Derives the channel from the version text: a '-' or '+' anywhere makes it a snapshot, so
// "1.3-rc.1" is a snapshot and "1.1.0" a release.
Release release(const std::string& version, int protocol, const std::string& releasedAt) {
    Release r;
    r.version = version;
    r.protocol = protocol;
    r.releasedAt = releasedAt;
    r.channel = version.find_first_of("-+") == std::string::npos ? "release" : "snapshot";
    return r;
}

// Follows the same channel rule as release(), so that an installed version and a manifest entry
// with the same version text agree on their channel.
InstalledVersion installedVersion(const std::string& version, int protocol,
                                  const std::string& releasedAt = "") {
    InstalledVersion v;
    v.version = version;
    v.protocol = protocol;
    v.released_at = releasedAt;
    v.channel = version.find_first_of("-+") == std::string::npos ? "release" : "snapshot";
    return v;
}

// The inputs come first and the expected resolution after them. The rows are filled by position,
// so the order of the fields must match the table. `installed_` is the expected flag; the name
// without the underscore is taken by the input list.
struct ResolveCase {
    const char* name;
    std::string wanted;
    std::vector<InstalledVersion> installed;
    std::vector<Release> releases;
    std::vector<Release> snapshots;
    std::string version;
    bool installed_;
    bool hasRelease;
    bool hasFallback;
};

TEST(ResolveVersion, Table) {
    // In the update row 1.0.0 is installed and the manifest offers 1.1.0: the newer one is chosen,
    // it is not installed, a release to download is given, and the installed version serves as
    // fallback. With nothing installed the same manifest gives no fallback. For latest-snapshot,
    // 1.2.0 with protocol 62 beats 1.3-rc.1 with protocol 61, so the higher protocol wins over the
    // higher version text. A fixed version found nowhere gives an empty result, although another
    // version is installed.
    const std::vector<ResolveCase> cases = {
        {"nothing anywhere", "latest-release", {}, {}, {}, "", false, false, false},
        {"only installed",
         "latest-release",
         {installedVersion("1.0.0", 58)},
         {},
         {},
         "1.0.0",
         true,
         false,
         false},
        {"manifest newer: update with fallback",
         "latest-release",
         {installedVersion("1.0.0", 58)},
         {release("1.1.0", 59, "b")},
         {},
         "1.1.0",
         false,
         true,
         true},
        {"manifest only: install",
         "latest-release",
         {},
         {release("1.1.0", 59, "b")},
         {},
         "1.1.0",
         false,
         true,
         false},
        {"equal and same text: installed",
         "latest-release",
         {installedVersion("1.1.0", 59, "b")},
         {release("1.1.0", 59, "b")},
         {},
         "1.1.0",
         true,
         false,
         false},
        {"installed newer than manifest",
         "latest-release",
         {installedVersion("1.2.0", 60)},
         {release("1.1.0", 59, "b")},
         {},
         "1.2.0",
         true,
         false,
         false},
        {"latest-release skips installed snapshots",
         "latest-release",
         {installedVersion("1.3-rc.1", 61), installedVersion("1.0.0", 58)},
         {},
         {},
         "1.0.0",
         true,
         false,
         false},
        {"latest-snapshot takes a newer installed release",
         "latest-snapshot",
         {installedVersion("1.2.0", 62), installedVersion("1.3-rc.1", 61)},
         {},
         {},
         "1.2.0",
         true,
         false,
         false},
        {"latest-snapshot takes the newer snapshot",
         "latest-snapshot",
         {},
         {release("1.1.0", 59, "b")},
         {release("1.3-rc.1", 61, "c")},
         "1.3-rc.1",
         false,
         true,
         false},
        {"fixed installed",
         "1.0.0",
         {installedVersion("1.0.0", 58)},
         {release("1.0.0", 58, "a")},
         {},
         "1.0.0",
         true,
         false,
         false},
        {"fixed in a manifest",
         "1.0.0",
         {},
         {release("1.1.0", 59, "b"), release("1.0.0", 58, "a")},
         {},
         "1.0.0",
         false,
         true,
         false},
        {"fixed nowhere",
         "9.9.9",
         {installedVersion("1.0.0", 58)},
         {release("1.0.0", 58, "a")},
         {},
         "",
         false,
         false,
         false},
    };
    for (const ResolveCase& c : cases) {
        Profile profile;
        profile.version = c.wanted;
        // Both manifests are named variables that live to the end of the pass, so a release
        // pointer into them would stay valid for the checks below.
        Manifest releases{c.releases, {}, true};
        Manifest snapshots{c.snapshots, {}, true};
        const Resolution r = resolveVersion(profile.version, c.installed, &releases, &snapshots);
        EXPECT_EQ(r.version, c.version) << c.name;
        EXPECT_EQ(r.installed, c.installed_) << c.name;
        EXPECT_EQ(r.release != nullptr, c.hasRelease) << c.name;
        // A null release is the expected answer in several rows, so it must be tested before it is
        // followed.
        if (r.release != nullptr) {
            EXPECT_EQ(r.release->version, c.version) << c.name;
        }
        EXPECT_EQ(r.hasFallback, c.hasFallback) << c.name;
    }
}

TEST(ScanInstalledVersions, ReadsFoldersAndEntriesNewestFirst) {
    TempDir dir;
    const auto program = platform::gameProgramName();
    writeFile(dir / "1.0.0" / program, "x");
    writeFile(dir / "1.2-rc.1" / program, "x");
    writeFile(dir / "1.1.0" / program, "x");
    // An unreadable entry does not hide the version: 1.1.0 is still listed, with its channel taken
    // as release and its title empty.
    writeFile(dir / "1.1.0" / "entry.json", "not json");
    // The next four must be left out: a version folder without the game program, a hidden unpack
    // folder that does contain it, a folder whose name is not a version, and a plain file with a
    // version as its name.
    writeFile(dir / "1.5.0" / "README.txt", "no program");
    writeFile(dir / ".unpack-0123456789ab" / program, "x");
    writeFile(dir / "not-a-version" / program, "x");
    writeFile(dir / "2.0.0", "a file, not a folder");

    const std::vector<InstalledVersion> list = scanInstalledVersions(dir.path());
    ASSERT_EQ(list.size(), 3u);
    // The order comes from the versions here, as no folder has a usable entry: 1.2-rc.1 stands
    // before 1.1.0 although it is a snapshot.
    EXPECT_EQ(list[0].version, "1.2-rc.1");
    EXPECT_EQ(list[0].channel, "snapshot");
    EXPECT_EQ(list[1].version, "1.1.0");
    EXPECT_EQ(list[1].channel, "release");
    EXPECT_EQ(list[1].title, "");
    EXPECT_EQ(list[2].version, "1.0.0");
    EXPECT_EQ(list[2].folder, dir / "1.0.0");
    // A versions folder that does not exist counts as nothing installed, not as an error.
    EXPECT_TRUE(scanInstalledVersions(dir / "missing").empty());
}

TEST(VersionsToKeep, PinnedAndOfflineChoicesStay) {
    ProfileStore store;
    Profile latest;
    latest.name = "Latest";
    Profile pinned;
    pinned.name = "Pinned";
    pinned.version = "1.0.0";
    // The first profile keeps its default version setting, the second is fixed to 1.0.0, the
    // oldest one installed.
    store.profiles = {latest, pinned};
    const std::vector<InstalledVersion> installed = {
        installedVersion("1.3-rc.1", 61), installedVersion("1.2.0", 60),
        installedVersion("1.1.0", 59), installedVersion("1.0.0", 58)};
    Manifest releases{{release("1.2.0", 60, "c")}, {}, true};
    // The snapshot manifest may be null; the versions to keep are then worked out without it.
    const auto keep = versionsToKeep(store.versionSettings(), installed, &releases, nullptr);
    // 1.0.0 stays because a profile names it, and 1.2.0 because it is the newest release both
    // installed and in the manifest. The snapshot 1.3-rc.1 is not kept, although it has the
    // highest protocol.
    EXPECT_EQ(keep, (std::set<std::string>{"1.0.0", "1.2.0"}));
    // What is not kept is returned in the order of the installed list.
    EXPECT_EQ(versionsToRemove(installed, keep, {}),
              (std::vector<std::string>{"1.3-rc.1", "1.1.0"}));
    // The last argument spares further versions: 1.1.0 is in no keep set, yet it is not offered
    // for removal.
    EXPECT_EQ(versionsToRemove(installed, keep, {"1.1.0"}), (std::vector<std::string>{"1.3-rc.1"}));
}

}  // namespace
}  // namespace launcher
