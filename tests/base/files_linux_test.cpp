// The data folder rules on Linux: HOME stands for the Windows per-user folders. The Windows
// rules are tested in tests/platform/windows_environment_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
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

}  // namespace
}  // namespace launcher
