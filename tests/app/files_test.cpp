/*
 * Exercises the file helpers on real files in temporary folders: choosing the data folder,
 * converting paths to and from UTF-8, deriving a key from a path, replacing a file atomically,
 * setting a damaged file aside and reading up to a limit. The data folder depends on HOME and the
 * working directory, which belong to the whole process, so two scope guards change them and put
 * them back when a block ends. The failure cases also read the disk afterwards, because a false
 * result alone would not show that the old content survived.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/files.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Sets or clears an environment variable for the length of a test.
class ScopedEnv {
public:
    // A null value unsets the variable, while "" sets it to empty; the tests need both states.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change, since setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // The flag tells a variable that was empty from one that was not set, which old_ alone
        // cannot.
        if (hadOld_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard; string literals do.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// Declare it after the TempDir it enters: destruction runs in reverse, so the process leaves the
// folder before the TempDir object goes.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(DataDir, HomeWhenSetAndNotEmptyElseWorkingDirectory) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    {
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(defaultDataDir(), fs::path("/home/player/.brickwald"));
    }
    {
        // An empty HOME counts as unset; both fall back to the working directory.
        ScopedEnv home("HOME", "");
        EXPECT_EQ(defaultDataDir(), dir.path() / ".brickwald");
    }
    {
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(defaultDataDir(), dir.path() / ".brickwald");
        EXPECT_EQ(resolveDataDir({}), dir.path() / ".brickwald");
    }
}

TEST(DataDir, OptionIsMadeAbsoluteAndNormal) {
    TempDir dir;
    fs::create_directories(dir / "work");
    ScopedCwd cwd(dir / "work");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(resolveDataDir("game"), dir / "work" / "game");
    // "a/.." cancels out and the trailing slash goes too: as paths, "b/" and "b" compare unequal.
    EXPECT_EQ(resolveDataDir("./a/../b/"), dir / "work" / "b");
    EXPECT_EQ(resolveDataDir("../other/./x"), dir / "other" / "x");
    EXPECT_EQ(resolveDataDir("/srv//data/../bw"), fs::path("/srv/bw"));
    EXPECT_EQ(resolveDataDir({}), fs::path("/home/player/.brickwald"));
}

TEST(Utf8Paths, RoundTripNonAsciiNames) {
    // Holds UTF-8 sequences of two, three and four bytes. A hex escape swallows any hex digits
    // after it, so a letter from a to f straight after one would need a split literal.
    const std::string name = "Spieler/\xc3\xa4rger \xe2\x9c\x93/\xf0\x9f\xa7\xb1.dat";
    EXPECT_EQ(toUtf8(toPath(name)), name);
    EXPECT_EQ(toUtf8(toPath(name).filename()), "\xf0\x9f\xa7\xb1.dat");
}

TEST(InstanceKey, KnownValueAndAsciiCaseFolding) {
    // Computed separately from the algorithm's definition.
    EXPECT_EQ(instanceKey("/home/player/.brickwald"), 0x482a1e0520e2da09ULL);
    EXPECT_EQ(instanceKey("/home/Player/.BRICKWALD"), 0x482a1e0520e2da09ULL);
    EXPECT_NE(instanceKey("/home/player/.brickwald2"), 0x482a1e0520e2da09ULL);
    // Only A-Z fold: "Ä" and "ä" differ.
    EXPECT_NE(instanceKey(toPath("/\xc3\x84")), instanceKey(toPath("/\xc3\xa4")));
}

TEST(WriteFileAtomically, CreatesFoldersAndReplacesWholeFile) {
    TempDir dir;
    fs::path path = dir / "a" / "b" / "launcher_profiles.dat";
    ASSERT_TRUE(writeFileAtomically(path, "first version, rather long"));
    EXPECT_EQ(readFile(path), "first version, rather long");
    // The explicit length keeps the zero byte, giving 6 bytes. Being shorter than the first 26, it
    // would also expose a leftover tail.
    ASSERT_TRUE(writeFileAtomically(path, std::string("short\0", 6)));
    EXPECT_EQ(readFile(path), std::string("short\0", 6));
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "launcher_profiles.dat.tmp"));
}

TEST(WriteFileAtomically, FailureLeavesOldFileAndNoTemporary) {
    TempDir dir;
    // The temporary name is taken by a folder: the open fails.
    fs::path blocked = dir / "blocked.dat";
    writeFile(blocked, "old");
    fs::create_directory(dir / "blocked.dat.tmp");
    EXPECT_FALSE(writeFileAtomically(blocked, "new"));
    EXPECT_EQ(readFile(blocked), "old");

    // The path is a folder with files in it: the rename fails, and the temporary is removed.
    fs::path folder = dir / "folder";
    writeFile(folder / "inside.txt", "keep");
    EXPECT_FALSE(writeFileAtomically(folder, "new"));
    EXPECT_EQ(readFile(folder / "inside.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir / "folder.tmp"));

    // The parent is a file: nothing can be created.
    writeFile(dir / "plain", "file");
    EXPECT_FALSE(writeFileAtomically(dir / "plain" / "x.dat", "new"));
    EXPECT_EQ(readFile(dir / "plain"), "file");
}

TEST(MoveAside, RenamesAndReplacesOlderDamagedFile) {
    TempDir dir;
    fs::path path = dir / "launcher_account.dat";
    writeFile(path, "second");
    writeFile(dir / "launcher_account.dat.damaged", "first");
    // The older damaged file is overwritten, so one copy is kept, and the new path is returned.
    EXPECT_EQ(moveAside(path), dir / "launcher_account.dat.damaged");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(dir / "launcher_account.dat.damaged"), "second");
    EXPECT_EQ(moveAside(dir / "missing.dat"), fs::path());
}

TEST(ReadFileLimited, CutsAtLimitAndReportsMissingFile) {
    TempDir dir;
    std::string big(200000, 'x');
    // A distinct last byte proves that the full read reaches the end.
    big[199999] = 'y';
    writeFile(dir / "big", big);
    std::string out = "stale";
    ASSERT_TRUE(readFileLimited(dir / "big", 70000, out));
    EXPECT_EQ(out, big.substr(0, 70000));
    ASSERT_TRUE(readFileLimited(dir / "big", 1000000, out));
    EXPECT_EQ(out, big);
    // A limit of 0 still succeeds for an existing file; failure is told by the result, not by
    // empty output.
    ASSERT_TRUE(readFileLimited(dir / "big", 0, out));
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_FALSE(readFileLimited(dir / "missing", 100, out));
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace launcher
