// The data folder rules on Linux: HOME stands for the Windows per-user folders. The Windows
// rules are tested in tests/platform/windows_environment_test.cpp. And the file modes of
// crash-safe writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "base/files.h"
#include "base/log.h"
#include "base/record_file.h"
#include "platform/file_system.h"
#include "support/scoped_cwd.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;

TEST(DataDir, HomeWhenSetAndNotEmptyElseWorkingDirectory) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    {
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(defaultDataDir(), fs::path("/home/player/.brickwald"));
    }
    {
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
    EXPECT_EQ(resolveDataDir("./a/../b/"), dir / "work" / "b");
    EXPECT_EQ(resolveDataDir("../other/./x"), dir / "other" / "x");
    EXPECT_EQ(resolveDataDir("/srv//data/../bw"), fs::path("/srv/bw"));
    EXPECT_EQ(resolveDataDir({}), fs::path("/home/player/.brickwald"));
}

// Permission bits of a file or folder (links followed).
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0xFFFF;
    return info.st_mode & 07777;
}

// The usual file-creation mask for the length of a test.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PrivateDataFolder, NewFolderAndFilesAreOwnerOnly) {
    TempDir dir;
    ScopedUmask mask(022);
    const fs::path data = dir / "a" / "b" / "data";
    EXPECT_EQ(platform::makePrivateFolder(data, true), platform::PrivateFolder::made);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(dir / "a"), 0755u);  // parents the usual way

    LauncherLog log;
    log.openLog(data / "launcher_log.txt", false);
    log.logInfo("hello");
    log.closeLog();
    std::string error;
    ASSERT_TRUE(writeRecordFile(data / "launcher_profiles.dat", "LPRF", "", error)) << error;
    ASSERT_TRUE(writeFileAtomically(data / "versions" / "1.0" / "entry.json", "{}", error));
    for (const char* name :
         {"launcher_log.txt", "launcher_profiles.dat", "versions/1.0/entry.json"}) {
        EXPECT_EQ(modeOf(data / name), 0600u) << name;
    }
}

TEST(PrivateDataFolder, ExistingFolderAndFilesAreTightened) {
    TempDir dir;
    ScopedUmask mask(022);
    const fs::path data = dir / "data";
    fs::create_directories(data);
    ::chmod(data.c_str(), 0755);
    testing::writeFile(data / "launcher_log.txt", "old run\n");
    testing::writeFile(data / "launcher_profiles.dat.tmp", "left over");
    ::chmod((data / "launcher_log.txt").c_str(), 0644);
    ::chmod((data / "launcher_profiles.dat.tmp").c_str(), 0644);

    EXPECT_EQ(platform::makePrivateFolder(data, true), platform::PrivateFolder::tightened);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(platform::makePrivateFolder(data, true), platform::PrivateFolder::kept);

    // Appending to the log, and a left-over temporary file written over.
    LauncherLog log;
    log.openLog(data / "launcher_log.txt", true);
    log.logInfo("next run");
    log.closeLog();
    EXPECT_EQ(modeOf(data / "launcher_log.txt"), 0600u);
    std::string error;
    ASSERT_TRUE(writeRecordFile(data / "launcher_profiles.dat", "LPRF", "", error)) << error;
    EXPECT_EQ(modeOf(data / "launcher_profiles.dat"), 0600u);

    // A folder --dir names that holds other things is not the launcher's to change; one that
    // holds the launcher's files, or nothing, is.
    const fs::path other = dir / "documents";
    testing::writeFile(other / "letter.txt", "dear");
    ::chmod(other.c_str(), 0755);
    EXPECT_EQ(makeDataFolderPrivate(other), platform::PrivateFolder::notOwned);
    EXPECT_EQ(modeOf(other), 0755u);
    testing::writeFile(other / "launcher_log.txt", "");
    EXPECT_EQ(makeDataFolderPrivate(other), platform::PrivateFolder::tightened);
    fs::create_directories(dir / "empty");
    ::chmod((dir / "empty").c_str(), 0755);
    EXPECT_EQ(makeDataFolderPrivate(dir / "empty"), platform::PrivateFolder::tightened);

    // Something that is not a folder cannot be the data folder.
    EXPECT_EQ(platform::makePrivateFolder(data / "launcher_log.txt", true),
              platform::PrivateFolder::failed);
}

// A record file is judged by its header before its body is read: a file whose header is of
// another kind, or claims a size no store has (the file as long as it says, 1 TiB, sparse), is
// refused without reading the body, which would take all memory. A pipe that sends such a header
// and then holds on is refused at once too: it is not a regular file, and is not waited on.
TEST(RecordFileHeader, RefusedBeforeTheBodyIsRead) {
    struct HeaderCase {
        const char* name;
        std::string head;
        std::uint64_t length;  // of the whole file, as the header says
    };
    std::string huge = std::string("BWRF\x01LPRF\x01\x00", 11);
    appendVarint(huge, std::uint64_t(1) << 40);  // a 1 TiB payload
    const HeaderCase cases[] = {
        {"another kind", std::string("BWRF\x01LACC\x01\x00\x05", 12) + "more bytes follow", 25},
        {"a huge size", huge + "more bytes follow", huge.size() + (std::uint64_t(1) << 40) + 8},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "launcher_profiles.dat";
        testing::writeFile(file, c.head);
        std::error_code ec;
        fs::resize_file(file, c.length, ec);
        RecordData data;
        if (ec) {
            std::printf("%s: no sparse file of %llu bytes here (%s)\n", c.name,
                        static_cast<unsigned long long>(c.length), ec.message().c_str());
        } else {
            std::string error;
            EXPECT_FALSE(readRecordFile(file, "LPRF", data, error));
        }

        const fs::path pipe = dir / "launcher_account.dat";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::promise<void> judged;
        auto writer = std::async(std::launch::async, [&] {
            // Read and write: the open never waits for a reader, and a reader that goes away
            // leaves no broken pipe.
            int fd = ::open(pipe.c_str(), O_RDWR);
            if (fd < 0) return false;
            const bool sent =
                ::write(fd, c.head.data(), c.head.size()) == static_cast<ssize_t>(c.head.size());
            // Holds the pipe open until the reader has judged it (or for 20 s).
            const bool inTime =
                judged.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            ::close(fd);
            return sent && inTime;
        });
        std::string error;
        EXPECT_FALSE(readRecordFile(pipe, "LPRF", data, error));
        EXPECT_TRUE(error.starts_with("could not open the file: ")) << error;
        judged.set_value();
        EXPECT_TRUE(writer.get());
    }
}

// An owner-only write makes a 0600 file, also over a temporary file left by a crash; a shared
// write of the launcher is owner-only too, since its files live in the private data folder.
TEST(WriteFileAtomically, OwnerOnlyFilesAreMode0600) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    std::string error;
    const fs::path path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, "shared", error)) << error;
    EXPECT_EQ(modeOf(path), 0600u);
    testing::writeFile(dir / "state.json.tmp", "left by a crash");
    ASSERT_TRUE(writeFileAtomically(path, "secret", error, FileAccess::ownerOnly)) << error;
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(testing::readFile(path), "secret");
    EXPECT_FALSE(fs::exists(dir / "state.json.tmp"));
    ::umask(oldMask);
}

}  // namespace
}  // namespace launcher
