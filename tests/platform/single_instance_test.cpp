#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/single_instance.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using platform::InstanceClaim;
using platform::SingleInstance;

// Every test uses its own runtime folder.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Polls for up to five seconds.
    static bool waitForShow(SingleInstance& instance) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (instance.pollShowRequest()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    testing::TempDir runtime;
};

TEST_F(SingleInstanceTest, SecondProcessFindsItBusyAndAsksTheFirstToShow) {
    constexpr std::uint64_t key = 0x0123456789abcdefULL;
    SingleInstance first;
    ASSERT_EQ(first.tryAcquire(key, 0), InstanceClaim::owned);
    EXPECT_TRUE(std::filesystem::exists(runtime / "brickwald-0123456789abcdef.lock"));
    EXPECT_TRUE(std::filesystem::exists(runtime / "brickwald-0123456789abcdef.sock"));
    EXPECT_FALSE(first.pollShowRequest());

    pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        // Exit codes: 0 busy and asked, 1 not busy, 2 nobody listened.
        SingleInstance mine;
        if (mine.tryAcquire(key, 0) != InstanceClaim::busy) ::_exit(1);
        ::_exit(platform::askRunningToShow(key) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(waitForShow(first));
    EXPECT_FALSE(first.pollShowRequest());  // one request, reported once
}

TEST_F(SingleInstanceTest, DifferentKeysSideBySide) {
    SingleInstance a;
    SingleInstance b;
    EXPECT_EQ(a.tryAcquire(1, 0), InstanceClaim::owned);
    EXPECT_EQ(b.tryAcquire(2, 0), InstanceClaim::owned);
    EXPECT_TRUE(platform::askRunningToShow(2));
    EXPECT_TRUE(waitForShow(b));
    EXPECT_FALSE(a.pollShowRequest());
}

TEST_F(SingleInstanceTest, KeyIsFreeAgainAfterTheOwnerEnds) {
    {
        SingleInstance owner;
        ASSERT_EQ(owner.tryAcquire(7, 0), InstanceClaim::owned);
        SingleInstance other;  // a second lock in the same process conflicts too
        EXPECT_EQ(other.tryAcquire(7, 0), InstanceClaim::busy);
    }
    EXPECT_FALSE(std::filesystem::exists(runtime / "brickwald-0000000000000007.sock"));
    EXPECT_FALSE(platform::askRunningToShow(7));
    SingleInstance next;
    EXPECT_EQ(next.tryAcquire(7, 0), InstanceClaim::owned);
    EXPECT_TRUE(platform::askRunningToShow(7));
    EXPECT_TRUE(waitForShow(next));
}

TEST_F(SingleInstanceTest, StartedByALauncherWaitsForTheOldOne) {
    auto old = std::make_unique<SingleInstance>();
    ASSERT_EQ(old->tryAcquire(9, 0), InstanceClaim::owned);
    std::thread ending([&old] {
        std::this_thread::sleep_for(300ms);
        old.reset();
    });
    SingleInstance fresh;
    EXPECT_EQ(fresh.tryAcquire(9, 20), InstanceClaim::owned);
    ending.join();
    // The new owner's socket survives the old owner's clean-up.
    EXPECT_TRUE(platform::askRunningToShow(9));
    EXPECT_TRUE(waitForShow(fresh));
}

TEST_F(SingleInstanceTest, StaleSocketIsReplacedAndJunkIsNoRequest) {
    testing::writeFile(runtime / "brickwald-000000000000000a.sock", "left over");
    SingleInstance owner;
    ASSERT_EQ(owner.tryAcquire(10, 0), InstanceClaim::owned);
    EXPECT_TRUE(platform::askRunningToShow(10));
    EXPECT_TRUE(waitForShow(owner));
}

// Without a usable XDG_RUNTIME_DIR the lock goes to the user's own cache folder, never to the
// shared temporary folder, where another user could take it first.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLockStaysInTheUsersOwnFolder) {
    testing::TempDir home;
    testing::TempDir shared;
    ::chmod(shared.path().c_str(), 01777);  // like /tmp: anyone may write there
    testing::ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    testing::ScopedEnv homeVariable("HOME", home.path().c_str());
    testing::ScopedEnv temp("TMPDIR", shared.path().c_str());
    for (const char* runtimeDir : {static_cast<const char*>(nullptr), "", shared.path().c_str()}) {
        SCOPED_TRACE(runtimeDir ? runtimeDir : "(unset)");
        testing::ScopedEnv variable("XDG_RUNTIME_DIR", runtimeDir);
        SingleInstance owner;
        ASSERT_EQ(owner.tryAcquire(12, 0), InstanceClaim::owned);
        const std::filesystem::path folder = home / ".cache" / "brickwald-launcher";
        EXPECT_TRUE(std::filesystem::exists(folder / "brickwald-000000000000000c.lock"));
        EXPECT_TRUE(std::filesystem::is_empty(shared.path()));
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(platform::askRunningToShow(12));
        EXPECT_TRUE(waitForShow(owner));
    }
}

TEST_F(SingleInstanceTest, NoPrivatePlaceRunsUnguarded) {
    testing::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    testing::ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    testing::ScopedEnv noHome("HOME", nullptr);
    SingleInstance owner;
    EXPECT_EQ(owner.tryAcquire(13, 0), InstanceClaim::unguarded);
}

TEST_F(SingleInstanceTest, UnusableRuntimeFolderRunsUnguarded) {
    std::filesystem::create_directories(runtime / "brickwald-000000000000000b.lock");
    SingleInstance owner;
    EXPECT_EQ(owner.tryAcquire(11, 0), InstanceClaim::unguarded);
    EXPECT_FALSE(owner.pollShowRequest());
}

}  // namespace
}  // namespace launcher
