// A headless launcher without the network: Play from the installed versions, the window's
// visibility while the game runs, and closing the launcher during play.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "base/files.h"
#include "platform/names.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::logHas;
using testing::runFramesUntil;
using testing::TempDir;

namespace fs = std::filesystem;

// Runs a headless launcher inside the test process on a fresh temporary data folder and checks
// what it does with the versions found on disk. A typical test copies sample games in, starts the
// app, sets the current profile's arguments and visibility, presses Play, then runs frames until
// the log or the view shows the awaited state. Versions must be in place before the app starts,
// because the tests read the installed list without running a frame first. The game's end is
// noticed only while frames run. The last test needs no app and checks the window scale arithmetic
// alone.
class OfflineLauncherTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test works on an empty path.
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

    // Installs the sample game as `version`, with no entry.json (the folder name decides).
    void installSample(const std::string& version) {
        const fs::path folder = dir / "data" / "versions" / version;
        fs::create_directories(folder);
        // The copy takes the platform's program name, which a launch looks for in the version's
        // folder.
        fs::copy_file(SAMPLE_GAME_PATH, folder / platform::gameProgramName());
    }

    std::unique_ptr<LauncherApp> startApp() {
        LauncherOptions options;
        options.dataDir = dir / "data";
        options.offline = true;
        auto app = std::make_unique<LauncherApp>(std::move(options), true);
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(app->start().ok);
        return app;
    }

    TempDir dir;
};

TEST_F(OfflineLauncherTest, NothingInstalled) {
    auto app = startApp();
    EXPECT_TRUE(logHas(*app, "Offline: nothing will be fetched"));
    EXPECT_FALSE(app->isOnline());
    EXPECT_EQ(app->play.view().pendingManifests, 0);
    EXPECT_EQ(app->playStatus(), "Offline, and nothing is installed yet");
    app->playSelected();
    EXPECT_EQ(app->play.view().game.status,
              "Nothing installed yet: connect to the internet to install Brickwald");
    EXPECT_TRUE(logHas(*app, "Nothing installed yet: connect to the internet"));
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    // Nothing is ever posted offline.
    app->frame(0.1f);
    EXPECT_FALSE(app->workers.general.busy());
}

TEST_F(OfflineLauncherTest, PlaysTheNewestInstalledReleaseHiddenWhileItRuns) {
    installSample("1.0.0");
    installSample("1.1.0");
    installSample("1.2-rc.1");
    // A fourth folder, with a leading dot and no program in it, must not count as a version: the
    // list below has three entries.
    fs::create_directories(dir / "data" / "versions" / ".unpack-0123456789ab");
    auto app = startApp();
    ASSERT_EQ(app->play.view().installed.size(), 3u);
    // The list is sorted newest first and includes snapshots, yet the default profile plays
    // releases, so Play picks 1.1.0 and not 1.2-rc.1.
    EXPECT_EQ(app->play.view().installed[0].version, "1.2-rc.1");
    EXPECT_EQ(app->play.view().installed[0].channel, "snapshot");
    EXPECT_EQ(app->playStatus(), "Ready to play Brickwald 1.1.0");

    Profile& profile = app->profiles.currentProfile();
    // The sleep keeps the game alive long enough for the checks made right after the start.
    profile.args = "--lines 2 --sleep 300 --exit 0";
    ASSERT_EQ(profile.visibility, LauncherVisibility::hide);
    // Offline there is no certificate job to wait for, so the game is already running when this
    // call returns.
    app->playSelected();
    EXPECT_TRUE(logHas(*app, "Playing offline: singleplayer works, online servers will refuse"));
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::running);
    EXPECT_EQ(app->play.view().game.version, "1.1.0");
    EXPECT_TRUE(app->play.view().game.hiddenWhilePlaying);
    EXPECT_EQ(app->playStatus(), "Playing Brickwald 1.1.0");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_FALSE(app->play.view().game.hiddenWhilePlaying);
    EXPECT_FALSE(app->quitRequested);
    EXPECT_TRUE(logHas(*app, "Brickwald closed"));
    EXPECT_TRUE(logHas(*app, "  | line 2\n"));
}

TEST_F(OfflineLauncherTest, ClosingDuringPlayQuitsWhenTheGameEnds) {
    installSample("1.0.0");
    auto app = startApp();
    // With keep, the hidden window checked below can only come from the close request, not from
    // the profile.
    app->profiles.currentProfile().visibility = LauncherVisibility::keep;
    app->profiles.currentProfile().args = "--sleep 500 --exit 0";
    app->playSelected();
    ASSERT_EQ(app->play.view().game.phase, LaunchPhase::running);
    // While a game runs, closing only hides the window and notes the wish to quit; the frame that
    // sees the game end then sets quitRequested.
    app->requestClose();
    EXPECT_FALSE(app->quitRequested);
    EXPECT_TRUE(app->play.view().game.hiddenWhilePlaying);
    EXPECT_TRUE(app->play.view().game.quitWhenGameEnds);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->quitRequested; }));
    EXPECT_TRUE(logHas(*app, "Brickwald closed"));
    // With no game, closing quits at once.
    auto second = startApp();
    second->requestClose();
    EXPECT_TRUE(second->quitRequested);
}

// The sign-in screen can be opened while a game runs; its "Play offline" must not start a
// second game over the first one.
TEST_F(OfflineLauncherTest, PlayOfflineWhileAGameRunsStartsNoSecondGame) {
    installSample("1.0.0");
    auto app = startApp();
    app->profiles.currentProfile().visibility = LauncherVisibility::keep;
    // The game runs until this file appears, so the test decides when it ends and no check depends
    // on timing.
    const fs::path go = dir / "go";
    // Single quotes: inside them a backslash (a Windows path's separator) is an ordinary character.
    app->profiles.currentProfile().args = "--wait-for '" + go.string() + "' --exit 0";
    app->playSelected();
    ASSERT_EQ(app->play.view().game.phase, LaunchPhase::running);
    app->signIn.open(false);
    EXPECT_TRUE(app->signInView().offlineVersion.empty());  // the button is not offered
    // The request goes straight to the app although the button is not offered, so this tests the
    // check behind the button.
    ScreenRequests requests;
    requests.playOffline = true;
    app->applyRequests(requests);
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::running);
    // The phase alone would also read running if a second game had replaced the first; the count
    // of starts tells them apart.
    EXPECT_EQ(testing::countOf(*app, "Started "), 1);
    testing::writeFile(go, "");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_EQ(testing::countOf(*app, "Brickwald closed"), 1);
    // Once it has ended, Play offline starts the game again.
    EXPECT_EQ(app->signInView().offlineVersion, "1.0.0");
    // The file still exists, so this second game does not wait and ends by itself.
    app->applyRequests(requests);
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::running);
    EXPECT_FALSE(app->signIn.view().overlay);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
}

TEST_F(OfflineLauncherTest, CloseVisibilityEndsTheLauncherAfterTheStart) {
    installSample("1.0.0");
    auto app = startApp();
    app->profiles.currentProfile().visibility = LauncherVisibility::close;
    app->profiles.currentProfile().args = "--exit 0";
    app->playSelected();
    EXPECT_TRUE(app->quitRequested);
    // The launcher has let go of the game's process, so it can quit without waiting for the game
    // to end.
    EXPECT_FALSE(app->play.view().game.process.child);
}

TEST_F(OfflineLauncherTest, MissingProgramIsReportedAndRescanned) {
    installSample("1.0.0");
    auto app = startApp();
    // Removed after the start-up scan, so the launcher still lists 1.0.0 when it is told to launch
    // it.
    fs::remove(dir / "data" / "versions" / "1.0.0" / platform::gameProgramName());
    app->launch("1.0.0");
    EXPECT_EQ(app->play.view().game.status,
              std::string("Version 1.0.0 is not installed properly (no ") +
                  platform::gameProgramName() + ")");
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    // The failed launch scans the folders again at once: the entry is gone without a frame having
    // run.
    EXPECT_TRUE(app->play.view().installed.empty());
}

TEST_F(OfflineLauncherTest, RefusesAnUnsafeApiAddress) {
    LauncherOptions options;
    options.dataDir = dir / "data";
    options.apiBase = "http://example.com";
    // Built by hand because startApp expects a successful start, and this one must fail with exit
    // code 2.
    LauncherApp app(std::move(options), true);
    const StartupStatus status = app.start();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.exitCode, 2);
    EXPECT_TRUE(logHas(app,
                       "Refusing the API address http://example.com: https only (or http "
                       "on this machine)"));
}

TEST_F(OfflineLauncherTest, UnknownProfileOptionIsLogged) {
    LauncherOptions options;
    options.dataDir = dir / "data";
    options.offline = true;
    options.profile = "Nobody";
    LauncherApp app(std::move(options), true);
    // An unknown profile name does not stop the start; it is only logged.
    ASSERT_TRUE(app.start().ok);
    EXPECT_TRUE(logHas(app, "No profile named Nobody"));
}

TEST(GuiScale, RequestFollowsTheWindowUnlessGiven) {
    struct Case {
        int option, width, height, scale;
    };
    // Option 0 derives the scale from the window, and the tighter side decides: 479x2000 gives 1
    // despite its height. A given 3 is returned unchanged, even for 720x460.
    for (const Case& c : {Case{0, 1100, 680, 2}, Case{0, 900, 590, 1}, Case{0, 1920, 1080, 3},
                          Case{0, 479, 2000, 1}, Case{3, 720, 460, 3}, Case{3, 1280, 720, 3}}) {
        EXPECT_EQ(requestedGuiScale(c.option, c.width, c.height), c.scale)
            << c.option << " " << c.width << "x" << c.height;
    }
    // The UI then caps a request the window cannot hold.
    EXPECT_EQ(chooseGuiScale(3, 1280, 720), 3);
    // The same 720x460 window that was granted a request of 3 above ends up at 1 here.
    EXPECT_EQ(chooseGuiScale(3, 720, 460), 1);
}

}  // namespace
}  // namespace launcher
