/*
 * Runs the helpers for paths, instance keys, whole-file writes, limited reads, moving files aside
 * and opening targets, and checks what they return as well as what they leave on disk. The file
 * helpers report failure by returning false with a reason in the error string. A write goes
 * through a neighbour named with .tmp that then replaces the target, so the tests look for the old
 * content after a failure and for a temporary left behind. Output strings often start out stale,
 * to prove that a call resets them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(Utf8Paths, RoundTripNonAsciiNames) {
    // Holds UTF-8 characters of two, three and four bytes. The last lies outside the basic plane,
    // so a platform with 16-bit path characters needs a surrogate pair for it.
    const std::string name = "Spieler/\xc3\xa4rger \xe2\x9c\x93/\xf0\x9f\xa7\xb1.dat";
    EXPECT_EQ(toUtf8(toPath(name)), name);
    EXPECT_EQ(toUtf8(toPath(name).filename()), "\xf0\x9f\xa7\xb1.dat");
}

TEST(InstanceKey, KnownValueAndAsciiCaseFolding) {
    // Computed separately from the algorithm's definition.
    EXPECT_EQ(instanceKey("/home/player/.brickwald"), 0x482a1e0520e2da09ULL);
    // Same key as above although letters in two folder names differ in case.
    EXPECT_EQ(instanceKey("/home/Player/.BRICKWALD"), 0x482a1e0520e2da09ULL);
    EXPECT_NE(instanceKey("/home/player/.brickwald2"), 0x482a1e0520e2da09ULL);
    // Only A-Z fold: "Ä" and "ä" differ.
    EXPECT_NE(instanceKey(toPath("/\xc3\x84")), instanceKey(toPath("/\xc3\xa4")));
}

TEST(WriteFileAtomically, CreatesFoldersAndReplacesWholeFile) {
    TempDir dir;
    fs::path path = dir / "a" / "b" / "launcher_profiles.dat";
    // Starts filled, so the check below proves that a successful write clears it.
    std::string error = "old text";
    ASSERT_TRUE(writeFileAtomically(path, "first version, rather long", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(readFile(path), "first version, rather long");
    // The explicit length keeps the zero byte, which a plain literal would lose. Being shorter
    // than the first text, it also shows that no old tail remains.
    ASSERT_TRUE(writeFileAtomically(path, std::string("short\0", 6), error));
    EXPECT_EQ(readFile(path), std::string("short\0", 6));
    // Empty content still makes a file, of size 0, rather than removing the old one.
    ASSERT_TRUE(writeFileAtomically(path, "", error));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "launcher_profiles.dat.tmp"));
}

TEST(WriteFileAtomically, FailureLeavesOldFileAndNoTemporary) {
    TempDir dir;
    std::string error;
    // The temporary name is taken by a folder: the open fails.
    fs::path blocked = dir / "blocked.dat";
    writeFile(blocked, "old");
    fs::create_directory(dir / "blocked.dat.tmp");
    EXPECT_FALSE(writeFileAtomically(blocked, "new", error));
    EXPECT_EQ(readFile(blocked), "old");
    EXPECT_TRUE(error.starts_with("could not create a temporary file: ")) << error;

    // The path is a folder with files in it: the rename fails, and the temporary is removed.
    fs::path folder = dir / "folder";
    writeFile(folder / "inside.txt", "keep");
    EXPECT_FALSE(writeFileAtomically(folder, "new", error));
    EXPECT_EQ(readFile(folder / "inside.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir / "folder.tmp"));
    EXPECT_TRUE(error.starts_with("could not replace the file: ")) << error;

    // The parent is a file: nothing can be created.
    writeFile(dir / "plain", "file");
    // The wording of the reason is left open here; only its presence is checked.
    EXPECT_FALSE(writeFileAtomically(dir / "plain" / "x.dat", "new", error));
    EXPECT_EQ(readFile(dir / "plain"), "file");
    EXPECT_FALSE(error.empty());
}

TEST(MoveAside, RenamesAndReplacesOlderDamagedFile) {
    TempDir dir;
    fs::path path = dir / "launcher_account.dat";
    writeFile(path, "second");
    // An earlier damaged copy already holds the target name and is replaced, so only the latest
    // one is kept.
    writeFile(dir / "launcher_account.dat.damaged", "first");
    fs::path aside;
    std::string error;
    ASSERT_TRUE(moveAside(path, aside, error)) << error;
    EXPECT_EQ(aside, dir / "launcher_account.dat.damaged");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(dir / "launcher_account.dat.damaged"), "second");
    // A missing file: no path, and the system's reason.
    EXPECT_FALSE(moveAside(dir / "missing.dat", aside, error));
    // aside still held the name from the successful move, so this shows that a failure clears it.
    EXPECT_EQ(aside, fs::path());
    EXPECT_FALSE(error.empty());
}

TEST(ReadFileLimited, CutsAtLimitAndReportsMissingFile) {
    TempDir dir;
    std::string big(200000, 'x');
    // A different last byte makes the full read below prove that it reached the very end.
    big[199999] = 'y';
    writeFile(dir / "big", big);
    std::string out = "stale";
    std::string error;
    ASSERT_TRUE(readFileLimited(dir / "big", 70000, out, error)) << error;
    EXPECT_EQ(out, big.substr(0, 70000));
    // A limit beyond the file's size is no error: the 200000 bytes come back as they are.
    ASSERT_TRUE(readFileLimited(dir / "big", 1000000, out, error)) << error;
    EXPECT_EQ(out, big);
    // A limit of 0 succeeds with empty text, so an empty result alone does not mean failure.
    ASSERT_TRUE(readFileLimited(dir / "big", 0, out, error)) << error;
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_FALSE(readFileLimited(dir / "missing", 100, out, error));
    EXPECT_EQ(out, "");
    // The failure says why.
    EXPECT_EQ(error, "could not open the file: " + std::generic_category().message(ENOENT));
}

TEST(OpenExternal, OnlyWebAddressesFileAddressesAndFoldersAreOpened) {
    struct Case {
        const char* target;
        bool opened;
    };
    // The scheme decides, in upper or lower case. Text without a scheme passes only as an absolute
    // folder path, so the bare host name and the relative folder are refused. A scheme must not be
    // empty or begin with a digit, as the entries ":nothing" and "1http" show.
    const Case cases[] = {
        {"https://brickwald.example/register", true},
        {"HTTP://127.0.0.1:8080/oauth/authorize?x=1", true},
        {"file:///home/player/.brickwald", true},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"mailto:someone@example.com", false},
        {"x-scheme-handler:anything", false},
        {"brickwald.example/register", false},
        {"relative/folder", false},
        {":nothing", false},
        {"1http://example", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenableTarget(c.target), c.opened) << c.target;
    }
    // An absolute folder path, as the platform spells it.
    EXPECT_TRUE(isOpenableTarget(toUtf8(std::filesystem::temp_directory_path())));

    // A refused target never reaches the system.
    LauncherLog log;
    // The log has no file open; its lines are kept in memory, so the refusal can be read from the
    // snapshot.
    openExternal(log, "smb://server/share");
    const auto lines = log.logSnapshot().lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Could not open smb://server/share: only web addresses and "
                                 "folders are opened"),
              std::string::npos);
}

}  // namespace
}  // namespace launcher
