// The data folder rules on Linux: HOME stands for the Windows per-user folders. The Windows
// rules are tested in tests/platform/windows_environment_test.cpp. And the file modes of
// crash-safe writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "support/scoped_cwd.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::TempDir;

// Sets or clears an environment variable for the length of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (hadOld_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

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

// An owner-only write makes a 0600 file, also over a shared file and a temporary file left by a
// crash; a shared write keeps the process's defaults.
TEST(WriteFileAtomically, OwnerOnlyFilesAreMode0600) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    auto modeOf = [](const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    };
    std::string error;
    const fs::path path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, "shared", error)) << error;
    EXPECT_EQ(modeOf(path), 0644u);
    testing::writeFile(dir / "state.json.tmp", "left by a crash");
    ASSERT_TRUE(writeFileAtomically(path, "secret", error, FileAccess::ownerOnly)) << error;
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(testing::readFile(path), "secret");
    EXPECT_FALSE(fs::exists(dir / "state.json.tmp"));
    ::umask(oldMask);
}

}  // namespace
}  // namespace launcher
