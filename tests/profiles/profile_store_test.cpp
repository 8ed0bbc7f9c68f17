/*
 * Drives ProfileStore through real files in a temporary folder: saving, loading, repairing bad
 * values and falling back when the record file cannot be used. Small helpers build record payloads
 * by field number, so that the loader also meets input the store's own save would not produce. The
 * same list of profiles can come from a record file or from a text file beside it, and the tests
 * pin which source is used, what the load returns and what loadMessage says. Each test makes its
 * own store and, where it touches the disk, its own folder, so no state passes from one to the
 * next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/log.h"
#include "base/record_file.h"
#include "profiles/profile_store.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The state a store must be in when no usable profile was found. The size is asserted because the
// next line reads element 0. A failed ASSERT leaves this helper alone, so the calling test still
// runs its remaining checks.
void expectDefaultOnly(ProfileStore& store) {
    ASSERT_EQ(store.profiles.size(), 1u);
    const Profile& p = store.profiles[0];
    EXPECT_EQ(p.name, "Brickwald");
    EXPECT_EQ(p.version, "latest-release");
    EXPECT_EQ(p.gameDir, "");
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_FALSE(p.fullscreen);
    EXPECT_EQ(p.args, "");
    EXPECT_EQ(p.visibility, LauncherVisibility::hide);
    EXPECT_EQ(store.selectedProfile, "Brickwald");
}

// A payload whose profiles are given as raw nested records.
std::string payloadWith(std::string_view selected, std::initializer_list<RecordWriter> profiles) {
    // Field 1 of the top record holds the selected name. Field 3 is repeated, one nested record
    // per profile, and the order given here is the order in which the profiles load.
    RecordWriter top;
    top.addText(1, selected);
    for (const RecordWriter& p : profiles)
        top.addRecord(3, p);
    return top.payload();
}

// A nested profile record with just its name, field 1. Callers add more fields to the returned
// writer before it is nested; fields left out take their defaults on load.
RecordWriter namedProfile(std::string_view name) {
    RecordWriter p;
    p.addText(1, name);
    return p;
}

// A missing file is not an error: the load returns false because nothing was read, yet it leaves
// the default profile in place and no message. Loading does not create the file either; that waits
// for a save.
TEST(ProfileStore, FirstRunHasTheDefaultProfile) {
    TempDir dir;
    ProfileStore store;
    EXPECT_FALSE(store.loadProfiles(dir / "launcher_profiles.dat"));  // no text form either
    expectDefaultOnly(store);
    EXPECT_EQ(store.loadMessage, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "launcher_profiles.dat"));
}

TEST(ProfileStore, RoundTrip) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    ProfileStore store;
    // Nothing exists at the path yet, so this puts the default profile at index 0. The two
    // profiles added below therefore come back at indexes 1 and 2, three in all.
    store.loadProfiles(path);
    Profile second;
    second.name = "Snapshots";
    second.version = "latest-snapshot";
    second.gameDir = "/games/snap shots";
    second.width = 1280;
    second.height = 720;
    second.fullscreen = true;
    second.args = "--rd 16 \"my world\"";
    second.visibility = LauncherVisibility::keep;
    store.addProfile(second);
    Profile third;
    third.name = "Old\tLine";  // control bytes are cleaned on save
    third.version = "1.2.3";
    third.width = -7;  // negative sides are written as 0
    third.visibility = LauncherVisibility::close;
    store.addProfile(third);
    store.selectedProfile = "Snapshots";
    store.lastNewsSeen = "news-42";
    LauncherLog log;
    ASSERT_TRUE(store.saveProfiles(path, log));

    ProfileStore loaded;
    EXPECT_TRUE(loaded.loadProfiles(path));
    EXPECT_EQ(loaded.loadMessage, "");
    ASSERT_EQ(loaded.profiles.size(), 3u);
    EXPECT_EQ(loaded.selectedProfile, "Snapshots");
    EXPECT_EQ(loaded.lastNewsSeen, "news-42");
    const Profile& p = loaded.profiles[1];
    EXPECT_EQ(p.name, second.name);
    EXPECT_EQ(p.version, second.version);
    EXPECT_EQ(p.gameDir, second.gameDir);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_TRUE(p.fullscreen);
    EXPECT_EQ(p.args, second.args);
    EXPECT_EQ(p.visibility, LauncherVisibility::keep);
    // The tab is removed, not turned into a space.
    EXPECT_EQ(loaded.profiles[2].name, "OldLine");
    EXPECT_EQ(loaded.profiles[2].width, 0);
    EXPECT_EQ(loaded.profiles[2].visibility, LauncherVisibility::close);
    EXPECT_EQ(loaded.currentProfile().name, "Snapshots");
    // Saving what was loaded gives the same bytes.
    std::string before = readFile(path);
    ASSERT_TRUE(loaded.saveProfiles(path, log));
    EXPECT_EQ(readFile(path), before);
}

TEST(ProfileStore, StoredValuesAreCheckedOnLoad) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    RecordWriter wide = namedProfile("Wide");
    // Both sides are held to 16384: 100000 is cut down to it, while 16384 itself is the largest
    // value that passes unchanged.
    wide.addVarint(4, 100000);
    wide.addVarint(5, 16384);
    wide.addText(2, "");           // empty version
    wide.addText(8, "sometimes");  // unknown word
    // A second profile of the same name is dropped whole, not merged: its version 9.9.9 must not
    // reach the first "Wide", which ends up with the default version.
    RecordWriter duplicate = namedProfile("Wide");
    duplicate.addText(2, "9.9.9");
    // Nothing is left of this name once the blanks are trimmed, and a profile without a name is
    // dropped.
    RecordWriter unnamed = namedProfile("  \t ");
    std::string longName(80, 'x');
    longName.replace(62, 2, "\xC3\xA9");  // a two-byte character across byte 64 stays split
    // The leading spaces are trimmed before the name is cut to 64 bytes. Cutting first would count
    // the two spaces and leave 62 bytes of the name instead of 64.
    RecordWriter longProfile = namedProfile("  " + longName);
    RecordWriter renamed;  // the last name field counts
    renamed.addText(1, "First");
    renamed.addText(1, "Second");
    std::string payload = payloadWith("Nobody", {wide, duplicate, unnamed, longProfile, renamed});
    RecordWriter broken;  // a nested payload that does not parse is skipped
    broken.addBytes(3, "\x01\x05x");
    // A payload is a plain run of fields, so appending another writer's payload adds one more
    // field 3 to the top record.
    payload += broken.payload();
    std::string error;
    ASSERT_TRUE(writeRecordFile(path, "LPRF", payload, error)) << error;

    ProfileStore store;
    EXPECT_TRUE(store.loadProfiles(path));
    // Six profiles went in and three remain: the repeated, the unnamed and the unreadable one are
    // gone, and the others keep their order.
    ASSERT_EQ(store.profiles.size(), 3u);
    EXPECT_EQ(store.profiles[0].name, "Wide");
    EXPECT_EQ(store.profiles[0].width, 16384);
    EXPECT_EQ(store.profiles[0].height, 16384);
    EXPECT_EQ(store.profiles[0].version, "latest-release");
    EXPECT_EQ(store.profiles[0].visibility, LauncherVisibility::hide);
    EXPECT_EQ(store.profiles[1].name, longName.substr(0, 64));
    EXPECT_EQ(store.profiles[1].name.size(), 64u);
    EXPECT_EQ(store.profiles[2].name, "Second");
    // "Nobody" names no profile: the first one is selected.
    EXPECT_EQ(store.selectedProfile, "Wide");
    // The result is an index into profiles, or -1 when no name matches. Case counts.
    EXPECT_EQ(store.findProfile("Second"), 2);
    EXPECT_EQ(store.findProfile("second"), -1);
}

TEST(ProfileStore, FileWithoutProfilesGetsTheDefault) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    std::string error;
    // The file is sound but its one profile has an empty name, so the list is empty after loading.
    // The load still returns true, since the file was read, and the default is added afterwards.
    ASSERT_TRUE(writeRecordFile(path, "LPRF", payloadWith("", {namedProfile("")}), error)) << error;
    ProfileStore store;
    EXPECT_TRUE(store.loadProfiles(path));
    expectDefaultOnly(store);
}

TEST(ProfileStore, DamagedFileWithoutTextForm) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    writeFile(path, "BWRF but not really");
    ProfileStore store;
    EXPECT_FALSE(store.loadProfiles(path));  // the text form was the source and is missing
    expectDefaultOnly(store);
    EXPECT_EQ(store.loadMessage, toUtf8(path) +
                                     " is damaged (kept as launcher_profiles.dat.damaged): the "
                                     "default profile");
    // The bad file is renamed, not deleted: its bytes stay available under the new name, and the
    // path is free for the next save.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(readFile(dir / "launcher_profiles.dat.damaged"), "BWRF but not really");

    // The next save writes a fresh file in its place.
    LauncherLog log;
    ASSERT_TRUE(store.saveProfiles(path, log));
    ProfileStore again;
    EXPECT_TRUE(again.loadProfiles(path));
    EXPECT_EQ(again.loadMessage, "");
}

TEST(ProfileStore, DamagedFileFallsBackToTheTextForm) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    ProfileStore good;
    // Loading from the empty folder is just a way to get a store holding the default profile,
    // which is then saved to have a valid file to damage.
    good.loadProfiles(path);
    LauncherLog log;
    ASSERT_TRUE(good.saveProfiles(path, log));
    std::string bytes = readFile(path);
    // One bit flipped in the last byte leaves the length as it was.
    bytes[bytes.size() - 1] ^= 0x01;  // checksum no longer matches
    writeFile(path, bytes);
    writeFile(dir / "launcher_profiles.txt", "selectedProfile:Main\nprofile:Main\nversion:1.0.0\n");

    ProfileStore store;
    // True this time, although the record file was damaged, because the text form supplied the
    // profiles.
    EXPECT_TRUE(store.loadProfiles(path));
    EXPECT_EQ(store.loadMessage, toUtf8(path) +
                                     " is damaged (kept as launcher_profiles.dat.damaged): "
                                     "reading launcher_profiles.txt");
    ASSERT_EQ(store.profiles.size(), 1u);
    EXPECT_EQ(store.profiles[0].name, "Main");
    EXPECT_EQ(store.profiles[0].version, "1.0.0");
    EXPECT_EQ(store.selectedProfile, "Main");
}

TEST(ProfileStore, DamagedFileThatCannotBeMovedAside) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    // A folder where the file should be: it "exists" but cannot be read, and the move aside
    // fails because launcher_profiles.dat.damaged is a non-empty folder.
    std::filesystem::create_directories(path);
    std::filesystem::create_directories(dir / "launcher_profiles.dat.damaged" / "inside");
    ProfileStore store;
    store.loadProfiles(path);
    expectDefaultOnly(store);
    // The system's reason stands between the two parts.
    const std::string said = toUtf8(path) + " is damaged (could not be moved aside: ";
    // The reason in the middle is worded by the system and differs between platforms, so the fixed
    // beginning and end are checked separately.
    EXPECT_TRUE(store.loadMessage.starts_with(said)) << store.loadMessage;
    EXPECT_TRUE(store.loadMessage.ends_with("; it will be saved over): the default profile"))
        << store.loadMessage;
    // Strictly longer than both fixed parts together, which proves that the reason between them is
    // not empty.
    EXPECT_GT(store.loadMessage.size(),
              said.size() + std::string("; it will be saved over): the default profile").size());
}

TEST(ProfileStore, TextFormRules) {
    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    // Keys apply to the profile most recently begun, so the order of these lines matters. The
    // first line ends in a carriage return, which must be stripped: "Main\r" would match no
    // profile, and the selection would fall back to "Other", the first in the list.
    writeFile(dir / "launcher_profiles.txt",
              "selectedProfile:Main\r\n"
              "lastNewsSeen:n7\n"
              "a line without a colon\n"
              "profile:  Other  \n"
              "width:-5\n"
              "height:99999\n"
              "fullscreen:TRUE\n"
              "selectedProfile:Other\n"  // after a profile line: ignored
              "args:--x \"a b\":c\n"     // split at the first colon only
              "visibility:keep\n"
              "visibility:never\n"  // unknown word keeps the value
              "profile:Main\n"
              "version:\n"
              "gameDir: /g \n"
              "Version:9\n"  // keys are case-sensitive
              "fullscreen:true\n"
              "profile:Main\n"  // taken: the following keys are ignored, top-level keys count
              "width:300\n"
              "lastNewsSeen:n8\n"
              "profile:\n"
              "profile:Third\n"
              "width:12abc");
    ProfileStore store;
    EXPECT_TRUE(store.loadProfiles(path));
    EXPECT_EQ(store.loadMessage, "");
    ASSERT_EQ(store.profiles.size(), 3u);
    EXPECT_EQ(store.selectedProfile, "Main");
    EXPECT_EQ(store.lastNewsSeen, "n8");
    const Profile& other = store.profiles[0];
    EXPECT_EQ(other.name, "Other");
    EXPECT_EQ(other.width, 0);
    EXPECT_EQ(other.height, 16384);
    // The word is matched exactly: "TRUE" does not switch it on, while "true" does for the next
    // profile.
    EXPECT_FALSE(other.fullscreen);
    EXPECT_EQ(other.args, "--x \"a b\":c");
    EXPECT_EQ(other.visibility, LauncherVisibility::keep);
    const Profile& main = store.profiles[1];
    // The empty version gives the default, and "Version:9" does not replace it.
    EXPECT_EQ(main.version, "latest-release");
    EXPECT_EQ(main.gameDir, " /g ");  // values are not trimmed
    EXPECT_TRUE(main.fullscreen);
    // Stays 0 because width:300 came after the repeated "profile:Main", whose keys do not spill
    // over into the first Main.
    EXPECT_EQ(main.width, 0);
    EXPECT_EQ(store.profiles[2].name, "Third");
    // The leading digits of "12abc" count and the rest is ignored. The line also shows that a last
    // line without a line end is read.
    EXPECT_EQ(store.profiles[2].width, 12);
    EXPECT_EQ(store.currentProfile().name, "Main");
    // The text form is never written.
    LauncherLog log;
    store.saveProfiles(path, log);
    EXPECT_TRUE(std::filesystem::exists(dir / "launcher_profiles.txt"));
}

// Many profiles, every tenth name given twice: each name is kept once, the first one. Both forms
// load in one pass over the names (a name lookup per profile made loading quadratic: 150,000
// profiles took a minute). The text form is read up to 1 MiB, which holds 40,000 of them.
TEST(ProfileStore, ManyProfilesLoadWithTheirDuplicatesDropped) {
    TempDir dir;
    for (int count : {150000, 40000}) {
        // The count picks the form: 150,000 profiles go through the record file, 40,000 through
        // the text form.
        const bool textForm = count == 40000;
        SCOPED_TRACE(textForm ? "text form" : "record file");
        ProfileStore written;
        std::string text;
        for (int i = 0; i < count; ++i) {
            Profile profile;
            // Numbers ending in 9 repeat the name before them: 9 gives a second "P8", 19 a second
            // "P18", and no "P9" exists.
            profile.name = "P" + std::to_string(i % 10 == 9 ? i - 1 : i);
            // The width follows i, not the name, so it tells twins apart: the first P8 has 8, the
            // second 9.
            profile.width = i % 1000;
            // Put straight into the list, bypassing addProfile, so that the duplicates are there
            // to be saved.
            written.profiles.push_back(profile);
            text += "profile:" + profile.name + "\nwidth:" + std::to_string(profile.width) + "\n";
        }
        // Each count has a folder of its own. The text round must not find the record file of the
        // first round, since the text form is read when there is no usable record file.
        const std::filesystem::path path = dir / std::to_string(count) / "launcher_profiles.dat";
        if (textForm) {
            ASSERT_LT(text.size(), 1048576u);
            writeFile(profilesTextPath(path), text);
        } else {
            LauncherLog log;
            ASSERT_TRUE(written.saveProfiles(path, log));
        }
        ProfileStore store;
        store.loadProfiles(path);
        // One in ten is dropped: 135,000 of 150,000 remain, and 36,000 of 40,000.
        ASSERT_EQ(store.profiles.size(), static_cast<std::size_t>(count - count / 10));
        EXPECT_EQ(store.profiles[8].name, "P8");
        EXPECT_EQ(store.profiles[8].width, 8);  // the first of the two P8s
        // With the second P8 gone, P10 moves up to index 9.
        EXPECT_EQ(store.profiles[9].name, "P10");
        // The last profile written repeats the one before it. For 150,000 that is i = 149,999,
        // named P149998, so the last one kept carries count - 2.
        EXPECT_EQ(store.profiles.back().name, "P" + std::to_string(count - 2));
    }
}

TEST(ProfileStore, CurrentProfileRepairsTheSelection) {
    ProfileStore store;
    // Asking an empty store for its current profile creates the default, so callers can count on
    // getting one.
    EXPECT_EQ(store.currentProfile().name, "Brickwald");
    EXPECT_EQ(store.profiles.size(), 1u);
    Profile b;
    b.name = "B";
    store.addProfile(b);
    store.selectedProfile = "B";
    EXPECT_EQ(store.currentProfile().name, "B");
    store.selectedProfile = "gone";
    EXPECT_EQ(store.currentProfile().name, "Brickwald");
    // The call also writes the repaired name back, so a selection that matches nothing does not
    // linger in the store.
    EXPECT_EQ(store.selectedProfile, "Brickwald");
}

TEST(ProfileStore, FailedSaveIsLogged) {
    TempDir dir;
    LauncherLog log;
    ProfileStore store;
    // Called for its side effect: it gives the empty store the default profile, so there is
    // something to save.
    store.currentProfile();
    testing::writeFile(dir / "a file", "x");
    auto missing = dir / "a file" / "launcher_profiles.dat";  // its folder is a file
    EXPECT_FALSE(store.saveProfiles(missing, log));
    auto snapshot = log.logSnapshot();
    ASSERT_FALSE(snapshot.lines.empty());
    EXPECT_EQ(snapshot.lines.back().kind, LogKind::error);
    EXPECT_NE(snapshot.lines.back().text.find("Could not save " + toUtf8(missing)),
              std::string::npos);
    // ...and says why, in the system's words: Windows finds no path through a file.
#ifdef _WIN32
    const int why = ENOENT;
#else
    const int why = ENOTDIR;
#endif
    // The expected reason is taken from the standard library's own message for the code, because
    // its wording varies between systems.
    EXPECT_NE(snapshot.lines.back().text.find(
                  "Could not save " + toUtf8(missing) +
                  ": could not create a temporary file: " + std::generic_category().message(why)),
              std::string::npos)
        << snapshot.lines.back().text;
}

TEST(ProfileStore, VisibilityWordsAndLabels) {
    EXPECT_STREQ(visibilityWord(LauncherVisibility::close), "close");
    EXPECT_STREQ(visibilityLabel(LauncherVisibility::close), "Close when the game starts");
    EXPECT_STREQ(visibilityLabel(LauncherVisibility::hide), "Hide while playing");
    EXPECT_STREQ(visibilityLabel(LauncherVisibility::keep), "Keep open");
    // The second argument is the fallback for an unknown word. Matching is case-sensitive, so
    // "Keep" on the next line returns the fallback, close.
    EXPECT_EQ(parseVisibility("keep", LauncherVisibility::close), LauncherVisibility::keep);
    EXPECT_EQ(parseVisibility("Keep", LauncherVisibility::close), LauncherVisibility::close);
}

}  // namespace
}  // namespace launcher
