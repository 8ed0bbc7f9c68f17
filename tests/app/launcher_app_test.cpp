// The Play road of a headless launcher against the real stand-in account service, with sample
// releases that pack the real sample game (tools/sample-game).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "account-service/service_process.h"
#include "base/files.h"
#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "support/sample_releases.h"
#include "support/served_release.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::logHas;
using testing::runFramesUntil;
using testing::TempDir;

namespace fs = std::filesystem;

class PlayRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(releases.make(dir.path()));
        ASSERT_TRUE(service.start(releases.serviceArgs()));
    }

    // Makes a sample release visible to the service.
    void publish(const std::string& version) { releases.publish(version); }

    std::unique_ptr<LauncherApp> startApp(bool offline = false) {
        LauncherOptions options;
        options.dataDir = dir / "data";
        options.apiBase = service.baseUrl();
        options.offline = offline;
        auto app = std::make_unique<LauncherApp>(std::move(options), true);
        EXPECT_TRUE(app->start().ok);
        return app;
    }

    // Stands in for a saved login (the account store comes later): the shared record is filled.
    static void signIn(LauncherApp& app) {
        app.accountBox->write({"access", "refresh", "id", "Tester", 4102444800});
        app.signIn.state = SignInState::signedIn;
    }

    // The selected profile keeps the launcher open and runs the sample game with these args.
    static void playWith(LauncherApp& app, const std::string& args) {
        Profile& profile = app.profiles.currentProfile();
        profile.visibility = LauncherVisibility::keep;
        profile.args = args;
    }

    TempDir dir;
    testing::SampleReleases releases;
    testing::ServiceProcess service;
};

TEST_F(PlayRoadTest, InstallsLaunchesWatchesAndUpdates) {
    publish("1.0.0");
    publish("1.1.0");
    publish("1.3-rc.1");
    auto app = startApp();
    EXPECT_TRUE(app->play.installed.empty());

    // Play before the first manifests arrived.
    app->playSelected();
    EXPECT_EQ(app->game.launchStatus, "Still checking for updates...");
    EXPECT_EQ(app->playStatus(), "Still checking for updates...");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.manifestsReady; }));
    EXPECT_EQ(app->play.pendingManifests, 0);
    EXPECT_TRUE(logHas(*app, "Latest release: 1.1.0"));
    EXPECT_TRUE(logHas(*app, "Latest snapshot: 1.3-rc.1"));

    // The frame that saw the manifests started the background download of the latest release;
    // its result comes in a later frame.
    ASSERT_TRUE(app->play.backgroundInstall);
    EXPECT_EQ(app->play.backgroundVersion, "1.1.0");
    EXPECT_TRUE(logHas(*app, "Downloading Brickwald 1.1.0 (release) in the background"));

    // Online but signed out: Play waits for the sign-in.
    app->playSelected();
    EXPECT_TRUE(app->signIn.playAfterSignIn);
    EXPECT_TRUE(app->signIn.overlay);
    app->signIn.overlay = false;
    EXPECT_EQ(app->game.launchState, LaunchPhase::idle);

    // Signed in: Play turns the background download into the player's install, then starts
    // the game.
    signIn(*app);
    playWith(*app, "--lines 3 --exit 0");
    EXPECT_EQ(app->playLabel(), "Install");
    app->playSelected();
    EXPECT_EQ(app->game.launchState, LaunchPhase::waiting);
    EXPECT_TRUE(app->play.installingForPlayer);
    EXPECT_EQ(app->play.foregroundInstall, app->play.backgroundInstall);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "Brickwald closed"); }));
    EXPECT_FALSE(logHas(*app, "Installing Brickwald 1.1.0"));
    EXPECT_TRUE(logHas(*app, "Installed version 1.1.0"));
    EXPECT_TRUE(logHas(*app, "Playing offline: singleplayer works"));
    EXPECT_TRUE(logHas(*app, "  | line 3\n"));
    EXPECT_TRUE(fs::exists(dir / "data" / "versions" / "1.1.0" / "entry.json"));
    ASSERT_EQ(app->play.installed.size(), 1u);
    EXPECT_EQ(app->play.installed[0].title, "Deeper caves");
    EXPECT_FALSE(app->play.installingForPlayer);
    EXPECT_FALSE(app->game.crashReport.crashed);
    // The game's end brings the next manifest check within 5 seconds.
    EXPECT_LE(app->play.refreshTimer, kRefreshAfterGameSeconds);

    // Exit code 1: the crash report keeps the last 12 lines and the log page opens.
    playWith(*app, "--lines 20 --exit 1");
    EXPECT_EQ(app->playLabel(), "Play");
    app->playSelected();
    EXPECT_EQ(app->game.launchState, LaunchPhase::running);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_TRUE(logHas(*app, "Brickwald crashed (exit code 1)"));
    EXPECT_TRUE(app->game.crashReport.crashed);
    EXPECT_EQ(app->game.crashReport.exitCode, 1);
    EXPECT_EQ(app->game.crashReport.lastLines.rfind("line 9\nline 10\n", 0), 0u)
        << app->game.crashReport.lastLines;
    EXPECT_NE(app->game.crashReport.lastLines.find("line 20\n"), std::string::npos);
    EXPECT_EQ(app->nav.page, Page::log);

    // A signal counts as a crash with 128 + the signal number.
    playWith(*app, "--signal 9");
    app->playSelected();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_EQ(app->game.crashReport.exitCode, 137);

    // A newer release appears: the refresh after the game finds it and downloads it in the
    // background; the old version, which no profile plays any more, is removed.
    publish("1.2.0");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "ready to play"); }));
    EXPECT_TRUE(logHas(*app, "Brickwald 1.2.0 is out (release)"));
    EXPECT_TRUE(logHas(*app, "Downloading Brickwald 1.2.0 (release) in the background"));
    EXPECT_TRUE(logHas(*app, "Brickwald 1.2.0 is installed, ready to play"));
    EXPECT_TRUE(logHas(*app, "Removed Brickwald 1.1.0: no profile plays it any more"));
    ASSERT_EQ(app->play.installed.size(), 1u);
    EXPECT_EQ(app->play.installed[0].version, "1.2.0");
    EXPECT_FALSE(fs::exists(dir / "data" / "versions" / "1.1.0"));
    EXPECT_EQ(app->playStatus(), "Ready to play Brickwald 1.2.0");
    // The service's news replace the fallback list, in the service's order.
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->news.serverNews.empty(); }));
    ASSERT_EQ(app->news.items.size(), app->news.serverNews.size());
    EXPECT_EQ(app->news.items[0].version, app->news.serverNews[0].version);
    // Nothing is left under temporary names.
    for (const auto& entry : fs::directory_iterator(dir / "data" / "versions")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

TEST_F(PlayRoadTest, PinnedVersionsAndMissingOnes) {
    publish("1.0.0");
    publish("1.1.0");
    auto app = startApp();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.manifestsReady; }));
    signIn(*app);

    // A version neither installed nor in any manifest.
    app->profiles.currentProfile().version = "9.9.9";
    app->playSelected();
    EXPECT_EQ(app->game.launchStatus, "Version 9.9.9 is not available");
    EXPECT_TRUE(logHas(*app, "Version 9.9.9 is not available"));

    // A second profile pinned to 1.0.0 keeps its version when the first one installs 1.1.0.
    Profile pinned;
    pinned.name = "Old";
    pinned.version = "1.0.0";
    pinned.visibility = LauncherVisibility::keep;
    pinned.args = "--exit 0";
    app->profiles.addProfile(pinned);
    app->profiles.selectedProfile = "Old";
    app->playSelected();
    // The background download of 1.1.0 gives way to the player's install of 1.0.0.
    EXPECT_TRUE(logHas(*app, "Installing Brickwald 1.0.0 (release)"));
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "Brickwald closed"); }));
    app->profiles.selectedProfile = "Brickwald";
    playWith(*app, "--exit 0");
    app->profiles.currentProfile().version = "latest-release";
    app->playSelected();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return testing::countOf(*app, "Brickwald closed") == 2; }));
    EXPECT_TRUE(logHas(*app, "Installed version 1.1.0"));
    EXPECT_FALSE(logHas(*app, "Removed Brickwald"));
    EXPECT_EQ(app->play.installed.size(), 2u);
}

TEST_F(PlayRoadTest, ServerThatCannotBeReachedFallsBackToInstalledVersions) {
    service.stop();
    auto app = startApp();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.manifestsReady; }));
    EXPECT_FALSE(app->isOnline());
    EXPECT_TRUE(logHas(*app, "Can't check for updates: "));
    app->playSelected();
    EXPECT_EQ(app->game.launchStatus,
              "Nothing installed yet: connect to the internet to install Brickwald");
}

}  // namespace
}  // namespace launcher
