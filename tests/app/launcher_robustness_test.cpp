// The launcher against what a slow server or a power cut can do: servers that trickle or say
// nothing (the launcher headless, in this process), and a launcher killed at every step of an
// install followed by a new start (a child process, tests/app/launcher_child.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "base/files.h"
#include "net/http.h"
#include "platform/process.h"
#include "support/hostile_server.h"
#include "support/run_program.h"
#include "support/served_release.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using testing::HostileServer;
using testing::Hostility;
using testing::logHas;
using testing::runFramesUntil;
using testing::TempDir;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Far beyond the deadlines these tests set (generous, the machine may be busy), below the stall
// clock of 20 s and what the hostile servers would hold an exchange for.
constexpr auto kHeld = 15s;

std::unique_ptr<LauncherApp> startApp(const fs::path& data, const std::string& apiBase,
                                      const HttpLimits& limits) {
    LauncherOptions options;
    options.dataDir = data;
    options.apiBase = apiBase;
    auto app = std::make_unique<LauncherApp>(std::move(options), true);
    app->openLauncherLog();
    EXPECT_TRUE(app->setUpServices());
    app->http->setLimits(limits);
    app->prepareFirstState();
    return app;
}

// Shuts the launcher down as the program does; how long that took.
Clock::duration closeApp(std::unique_ptr<LauncherApp>& app) {
    const auto start = Clock::now();
    app->shutDown();
    app.reset();
    return Clock::now() - start;
}

TEST(LauncherAgainstSlowServers, TricklingApiEndsWithinItsDeadline) {
    for (Hostility mode : {Hostility::silent, Hostility::trickleHead, Hostility::trickleBody}) {
        TempDir dir;
        HostileServer server(mode);
        auto app = startApp(dir / "data", server.url(""), {.fetchDeadlineMs = 800});
        const auto start = Clock::now();
        ASSERT_TRUE(runFramesUntil(
            *app, [&] { return app->play.view().manifestsReady; }, 60));
        EXPECT_LT(Clock::now() - start, kHeld);
        EXPECT_TRUE(logHas(*app, "The connection timed out")) << app->log.allText();
        // Play no longer waits for a check that never ends.
        app->playSelected();
        EXPECT_NE(app->play.view().game.status, "Still checking for updates...");
        // The news fetch may still be waiting on the server: closing does not wait for it.
        EXPECT_LT(closeApp(app), kHeld);
    }
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0xFFFF;
}

// A data folder an older launcher made with the usual modes is made private at the next start,
// and the log says so; what the launcher writes in it is owner-only.
TEST(LauncherDataFolder, StartMakesTheFolderPrivate) {
    TempDir dir;
    const fs::path data = dir / "data";
    testing::writeFile(data / "launcher_log.txt", "an older run\n");
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "launcher_log.txt").c_str(), 0644);
    LauncherOptions options;
    options.dataDir = data;
    options.offline = true;
    auto app = std::make_unique<LauncherApp>(std::move(options), true);
    app->openLauncherLog();
    ASSERT_TRUE(app->setUpServices());
    app->prepareFirstState();
    EXPECT_TRUE(logHas(*app, "The data folder was open to other users; it is now private to you"));
    closeApp(app);
    EXPECT_EQ(modeOf(data), 0700u);
    for (const char* name : {"launcher_log.txt", "launcher_log.old.txt", "launcher_profiles.dat"}) {
        EXPECT_TRUE(fs::exists(data / name)) << name;
        // The old log keeps its mode: it is no longer written.
        EXPECT_EQ(modeOf(data / name), std::string(name) == "launcher_log.old.txt" ? 0644u : 0600u)
            << name;
    }
}

// A data folder another user could change is not used: one open to everyone (holding the
// player's own file, so not the launcher's to make private) and one of another user's. The
// launcher says why, stays offline and neither reads nor writes anything there.
TEST(LauncherDataFolder, AFolderOthersCanChangeIsNotUsed) {
    TempDir dir;
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "another user's folder" : "a folder open to everyone");
        const fs::path data = dir / (foreign ? "theirs" : "open");
        testing::writeFile(data / "notes.txt", "mine");
        // A saved login someone put there: it must not be taken for the player's.
        testing::writeFile(data / "launcher_account.txt", "refresh_token=planted\nname=Mallory\n");
        ::chmod(data.c_str(), 0777);
        if (foreign) {
            if (::geteuid() != 0) {
                std::printf("another user's folder not tried: only root can give it away\n");
                continue;
            }
            ASSERT_EQ(::chown(data.c_str(), 4242, 4242), 0);
        }
        LauncherOptions options;
        options.dataDir = data;
        auto app = std::make_unique<LauncherApp>(std::move(options), true);
        app->openLauncherLog();
        ASSERT_TRUE(app->setUpServices());
        app->prepareFirstState();
        EXPECT_FALSE(app->dataFolderUsable);
        EXPECT_TRUE(app->options.offline);
        EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
        const std::string reason =
            foreign ? "it belongs to another user" : "other users can write to it";
        EXPECT_TRUE(logHas(*app, "The data folder " + toUtf8(data) + " is not yours alone (" +
                                     reason + "): the launcher stores nothing there"))
            << app->log.allText();
        closeApp(app);
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(data))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"launcher_account.txt", "notes.txt"}));
    }
}

// Pipes in place of the log, the saved login and the profiles: the start neither waits on them nor
// writes into them; each is moved aside and reported as a damaged file is, and the run goes on.
TEST(LauncherDataFolder, PipesInPlaceOfItsFilesAreMovedAsideWithoutWaiting) {
    TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    const char* names[] = {"launcher_log.txt", "launcher_account.dat", "launcher_profiles.dat"};
    for (const char* name : names)
        ASSERT_EQ(::mkfifo((data / name).c_str(), 0600), 0) << name;

    const pid_t child = testing::startProgram(
        {LAUNCHER_CHILD_PATH, toUtf8(data), "http://127.0.0.1:9", "0.3", "offline"});
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(50ms);
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the launcher waited on a pipe for 30 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* name : names) {
        struct stat info {};
        EXPECT_EQ(::lstat((data / (std::string(name) + ".damaged")).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
    }
    const std::string log = testing::readFile(data / "launcher_log.txt");
    EXPECT_NE(log.find(toUtf8(data / "launcher_log.txt") +
                       " is not a regular file (kept as launcher_log.txt.damaged)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(toUtf8(data / "launcher_account.dat") + " is damaged"), std::string::npos)
        << log;
    EXPECT_NE(log.find(toUtf8(data / "launcher_profiles.dat") + " is damaged"), std::string::npos)
        << log;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "launcher_profiles.dat")));
}

class LauncherDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(testing::makeSampleReleases(dir / "all"));
        fs::create_directories(dir / "served");
        fs::copy(dir / "all" / "game-1.1.0", dir / "served" / "game-1.1.0",
                 fs::copy_options::recursive);
    }

    // The service, whose build downloads are sent on to `server`.
    void startService(const HostileServer& server) {
        const std::string rule =
            R"({"path":"/files/*","redirect_to":")" + server.url("/build") + R"("})";
        ASSERT_TRUE(service.start(
            {"--releases", toUtf8(dir / "served"), "--key", DEV_KEY_FILE, "--misbehave", rule}));
    }

    TempDir dir;
    testing::ServiceProcess service;
};

TEST_F(LauncherDownloads, TricklingDownloadFailsOnItsMinimumRate) {
    HostileServer server(Hostility::trickleBody);
    startService(server);
    auto app = startApp(dir / "data", service.baseUrl(),
                        {.downloadWindowMs = 500, .downloadWindowBytes = 1000});
    ASSERT_TRUE(runFramesUntil(
        *app, [&] { return logHas(*app, "Could not install 1.1.0: "); }, 60));
    EXPECT_TRUE(logHas(*app, "Could not install 1.1.0: The connection timed out"))
        << app->log.allText();
    EXPECT_LT(closeApp(app), kHeld);
}

TEST_F(LauncherDownloads, ClosingDuringADownloadEndsAtOnce) {
    // The usual limits: a silent server would hold the download for half a minute.
    HostileServer server(Hostility::silent);
    startService(server);
    auto app = startApp(dir / "data", service.baseUrl(), HttpLimits{});
    ASSERT_TRUE(runFramesUntil(
        *app, [&] { return server.accepted() > 0; }, 60));
    ASSERT_TRUE(app->play.view().backgroundInstall);
    EXPECT_LT(closeApp(app), kHeld);
}

// --- A launcher killed at every step of an install ---

// The steps an install goes through, as seen in the versions folder.
enum class Step { download, unpack, entry, installed };

const char* stepName(Step step) {
    switch (step) {
        case Step::download:
            return "downloading";
        case Step::unpack:
            return "unpacking";
        case Step::entry:
            return "entry written";
        case Step::installed:
            return "installed";
    }
    return "";
}

// The furthest step the versions folder shows now.
std::optional<Step> stepOf(const fs::path& versions, const std::string& version) {
    std::error_code ec;
    if (fs::exists(versions / version, ec)) return Step::installed;
    std::optional<Step> seen;
    for (fs::directory_iterator it(versions, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".unpack-", 0) == 0) {
            std::error_code inner;
            bool entry = false;
            for (fs::recursive_directory_iterator files(it->path(), inner), last;
                 !inner && files != last; files.increment(inner)) {
                if (files->path().filename() == "entry.json") entry = true;
            }
            return entry ? Step::entry : Step::unpack;
        }
        if (name.rfind(".download-", 0) == 0) seen = Step::download;
    }
    return seen;
}

// Every file of `expected` is in `actual` with the same bytes.
void expectSameTree(const fs::path& expected, const fs::path& actual) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(expected)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), expected);
        EXPECT_EQ(testing::readFile(actual / relative), testing::readFile(entry.path()))
            << relative;
    }
}

class LauncherKilled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        // A build of many small files, so that unpacking (each file committed to the disk)
        // lasts long enough to be caught.
        const fs::path build = dir / "stage" / "brickwald-2.0.0";
        fs::create_directories(build);
        fs::copy_file(SAMPLE_GAME_PATH, build / "brickwald");
        for (int i = 0; i < 600; ++i) {
            testing::writeFile(
                build / ("pack" + std::to_string(i % 20)) / ("f" + std::to_string(i) + ".json"),
                std::string(1000 + i, static_cast<char>('a' + i % 26)));
        }
        const fs::path release = dir / "served" / "game-2.0.0";
        testing::writeFile(release / "release.json",
                           R"({"kind":"game","channel":"release","version":"2.0.0"})");
        fs::create_directories(release / "files" / "linux-x64");
        const std::string pack = "tar -C '" + toUtf8(dir / "stage") + "' -czf '" +
                                 toUtf8(release / "files" / "linux-x64" / "brickwald.tar.gz") +
                                 "' brickwald-2.0.0";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        ASSERT_TRUE(service.start({"--releases", toUtf8(dir / "served"), "--key", DEV_KEY_FILE}));
    }

    std::unique_ptr<platform::ChildProcess> startLauncher(const std::string& seconds,
                                                          bool offline) {
        platform::ProcessSpec spec;
        spec.args = {LAUNCHER_CHILD_PATH, toUtf8(dir / "data"), service.baseUrl(), seconds};
        if (offline) spec.args.push_back("offline");
        spec.environment = platform::currentEnvironment();
        spec.captureOutput = false;
        std::string error;
        auto child = platform::ChildProcess::start(spec, error);
        EXPECT_TRUE(child) << error;
        return child;
    }

    static int waitForEnd(platform::ChildProcess& child) {
        int code = -1;
        for (int i = 0; i < 3000 && !child.hasEnded(code); ++i)
            std::this_thread::sleep_for(10ms);
        return code;
    }

    TempDir dir;
    testing::ServiceProcess service;
};

TEST_F(LauncherKilled, ANewStartFindsTheVersionCompleteOrAbsent) {
    const fs::path versions = dir / "data" / "versions";
    std::set<std::string> caught;
    for (Step target : {Step::download, Step::unpack, Step::entry, Step::installed}) {
        SCOPED_TRACE(stepName(target));
        fs::remove_all(dir / "data");
        auto child = startLauncher("60", false);
        ASSERT_TRUE(child);
        // Kill it the moment the versions folder shows the step (or, when the install went past
        // it unseen, at the next step).
        std::optional<Step> at;
        const auto deadline = Clock::now() + 60s;
        while (Clock::now() < deadline) {
            at = stepOf(versions, "2.0.0");
            if (at && *at >= target) break;
            std::this_thread::sleep_for(200us);
        }
        ::kill(static_cast<pid_t>(child->id()), SIGKILL);
        EXPECT_EQ(waitForEnd(*child), 128 + SIGKILL);
        ASSERT_TRUE(at) << "the install never began";
        caught.insert(stepName(*at));

        // A new start, offline: the version is there whole, or not at all.
        auto next = startLauncher("0.3", true);
        ASSERT_TRUE(next);
        EXPECT_EQ(waitForEnd(*next), 0);
        // What the killed install left under temporary names is gone.
        std::error_code ec;
        for (fs::directory_iterator it(versions, ec), end; !ec && it != end; it.increment(ec)) {
            EXPECT_NE(it->path().filename().string()[0], '.') << it->path();
        }
        if (fs::exists(versions / "2.0.0")) {
            EXPECT_TRUE(fs::exists(versions / "2.0.0" / "entry.json"));
            expectSameTree(dir / "stage" / "brickwald-2.0.0", versions / "2.0.0");
            EXPECT_NE(testing::readFile(dir / "data" / "launcher_log.txt")
                          .find("Offline: nothing will be fetched"),
                      std::string::npos);
        } else {
            EXPECT_NE(target, Step::installed);
        }
    }
    // Which steps the kills caught (the last always: the version was in place).
    std::string list;
    for (const std::string& step : caught)
        list += step + "; ";
    std::printf("killed while: %s\n", list.c_str());
    EXPECT_TRUE(caught.contains("downloading") || caught.contains("unpacking"));
    EXPECT_TRUE(caught.contains("installed"));
}

}  // namespace
}  // namespace launcher
