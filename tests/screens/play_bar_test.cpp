// The play bar against the real stand-in account service with sample releases of the sample
// game, in a real window on a virtual display: the first check, Play with nothing installed
// followed to the game's start, cancelling a download with a click, pausing a download and
// resuming it after a restart, a background download that steps aside while the game runs, the
// update offer, the progress fill and the shortened status line, and a long status read whole at
// every GUI scale.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

#include "app/launcher_support.h"
#include "base/files.h"
#include "base/image.h"
#include "release/resumable_download.h"
#include "screens/window_driver.h"
#include "support/sample_releases.h"
#include "support/service_process.h"
#include "ui/palette.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

class PlayBarTest : public testing::LauncherWindowTest {
protected:
    // Makes the sample releases and starts the service with those given, plus misbehaviour
    // rules (JSON texts).
    void serve(std::initializer_list<const char*> versions,
               std::initializer_list<const char*> rules = {},
               std::initializer_list<const char*> extra = {}) {
        ASSERT_TRUE(releases.make(dir.path()));
        for (const char* version : versions)
            publish(version);
        std::vector<std::string> args = releases.serviceArgs();
        args.insert(args.end(), extra.begin(), extra.end());
        for (const char* rule : rules) {
            args.push_back("--misbehave");
            args.push_back(rule);
        }
        ASSERT_TRUE(service.start(args));
    }
    void publish(const std::string& version) { releases.publish(version); }
    void openOnline() {
        LauncherOptions options;
        options.apiBase = service.baseUrl();
        open(std::move(options));
    }
    // A real login of "Tester": a signed-in Play refreshes it and asks for a certificate.
    void signIn() { ASSERT_TRUE(testing::putLogin(*app, testing::signIn(service, "Tester"))); }
    // The play label as drawn in the last frame (the bar's area only).
    const DrawnText* playText() const {
        const float y0 = app->ui.height - 58;
        for (const DrawnText& t : texts)
            if (!t.text.empty() && t.y >= y0 + 9 && t.y < y0 + 37 && t.x > 160 &&
                t.x < app->ui.width - 90)
                return &t;
        return nullptr;
    }

    testing::SampleReleases releases;
    testing::ServiceProcess service;
};

TEST_F(PlayBarTest, PlayWithNothingInstalledInstallsAndStartsTheGame) {
    // The first checks and the download are held back, so that each state is seen in turn: the
    // download long enough that the sign-in and the click land before it ends, however loaded
    // the machine.
    serve({"1.0.0", "1.1.0"}, {R"({"path": "/v1/client/update", "delay_ms": 1500, "times": 2})",
                               R"({"path": "/files/*", "delay_ms": 15000})"});
    openOnline();
    // The first check is still running: Play is disabled.
    EXPECT_TRUE(shows("Checking for updates..."));
    ASSERT_NE(playText(), nullptr);
    EXPECT_EQ(playText()->colour, colourDisabled);
    click("Play");
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    screenshot("checking");

    ASSERT_TRUE(framesUntil([&] { return app->play.view().manifestsReady; }));
    signIn();
    Profile& profile = app->profiles.currentProfile();
    profile.visibility = LauncherVisibility::keep;
    profile.args = "--lines 3 --exit 0";
    frame();
    EXPECT_TRUE(shows("Welcome, Tester"));
    EXPECT_TRUE(shows("Logged in"));
    // Play takes over the background download that the manifests started.
    click(playText()->text);
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::waiting);
    EXPECT_TRUE(app->play.view().installingForPlayer);
    ASSERT_NE(playText(), nullptr);
    EXPECT_TRUE(playText()->text.starts_with("Downloading")) << playText()->text;
    screenshot("installing");
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
    EXPECT_TRUE(logHas("Installed version 1.1.0"));
    EXPECT_TRUE(logHas("  | line 3\n"));
    frame();
    EXPECT_TRUE(shows("Ready to play Brickwald 1.1.0"));
    screenshot("closed");
}

TEST_F(PlayBarTest, PlayWhileSignedOutSignsInThroughTheBrowserAndGoesOn) {
    serve({"1.0.0"}, {}, {"--auto-approve", "Tester"});
    // The "browser": reads the launcher's forwarding page (a file: address) for the sign-in
    // page it leads to, fetches that and follows its redirects, which the service's automatic
    // approval sends back to the launcher's loopback listener.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << R"sh(#!/bin/sh
url="$1"
case "$url" in
file://*) url=$(sed -n 's/.*id="go" href="\([^"]*\)".*/\1/p' "${url#file://}" | sed 's/&amp;/\&/g') ;;
esac
exec curl -s -L -o /dev/null "$url"
)sh";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = toUtf8(bin) + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);

    openOnline();
    ASSERT_TRUE(framesUntil([&] { return !app->play.view().installed.empty(); }));
    Profile& profile = app->profiles.currentProfile();
    profile.visibility = LauncherVisibility::keep;
    profile.args = "--exit 0";
    frame();
    click("Play");
    ASSERT_TRUE(app->signIn.view().overlay);
    EXPECT_TRUE(app->signIn.view().playAfterSignIn);
    EXPECT_TRUE(shows("Log in"));
    screenshot("sign-in");
    click("Log in with your browser");
    EXPECT_TRUE(logHas("Opened the login page in your browser"));
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
    EXPECT_TRUE(logHas("Logged in as Tester"));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn);
    EXPECT_FALSE(app->signIn.view().overlay);
    EXPECT_FALSE(app->signIn.view().playAfterSignIn);
    frame();
    EXPECT_TRUE(shows("Welcome, Tester"));

    // Logging out forgets the login here and tells the service.
    click("Log out");
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    EXPECT_TRUE(app->accountBox->read().refreshToken.empty());
    EXPECT_TRUE(logHas("Logged out Tester"));
    frame();
    EXPECT_TRUE(shows("Not logged in"));
}

TEST_F(PlayBarTest, AClickOnTheButtonCancelsThePlayersDownload) {
    // The download is held back until long after the sign-in and the click, however loaded the
    // machine; the cancel ends it at once.
    serve({"1.0.0"}, {R"({"path": "/files/*", "delay_ms": 30000})"});
    openOnline();
    ASSERT_TRUE(framesUntil([&] { return app->play.view().manifestsReady; }));
    signIn();
    frame();
    ASSERT_NE(playText(), nullptr);
    click(playText()->text);
    ASSERT_EQ(app->play.view().game.phase, LaunchPhase::waiting);
    ASSERT_TRUE(app->play.view().foregroundInstall);
    // Hovering shows how to cancel; the click cancels.
    const DrawnText* label = playText();
    ASSERT_NE(label, nullptr);
    moveTo(label->x + label->w / 2, label->y + 2);
    frame();
    EXPECT_EQ(app->ui.tooltip, "Click to cancel the download");
    click(playText()->text);
    EXPECT_TRUE(logHas("Cancelling the download"));
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));
    EXPECT_TRUE(app->play.view().installed.empty());
}

// Pause keeps what arrived and survives a restart; Resume continues it, and the server sends
// the file's bytes about once in all.
TEST_F(PlayBarTest, PauseKeepsTheDownloadAcrossARestartAndResumeContinuesIt) {
    serve({"1.0.0"}, {R"({"path": "/files/*", "rate_bps": 150000})"});
    const auto playerProfile = [&] {
        Profile& profile = app->profiles.currentProfile();
        profile.visibility = LauncherVisibility::keep;
        profile.args = "--exit 0";
    };
    openOnline();
    ASSERT_TRUE(framesUntil([&] { return app->play.view().manifestsReady; }));
    signIn();
    playerProfile();
    const Release* release = app->play.findRelease("1.0.0");
    ASSERT_NE(release, nullptr);
    const ReleaseFile file = release->file;
    const fs::path versions = dir / "data" / "versions";
    frame();
    click(playText()->text);
    ASSERT_TRUE(framesUntil([&] {
        const std::shared_ptr<InstallProgress>& progress = app->play.view().foregroundInstall;
        return progress && progress->done.load() >= static_cast<std::int64_t>(file.size / 4);
    }));
    frame();
    EXPECT_TRUE(shows("Pause"));
    click("Pause");
    ASSERT_TRUE(framesUntil([&] { return app->play.view().paused.has_value(); }));
    const std::int64_t kept = app->play.view().paused->done;
    EXPECT_GT(kept, 0);
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    EXPECT_TRUE(logHas("Paused the download of Brickwald 1.0.0 at "));
    EXPECT_TRUE(isPaused(versions, file));
    EXPECT_GE(static_cast<std::int64_t>(fs::file_size(partialDownloadPath(versions, file))), kept);
    frame();
    ASSERT_NE(playText(), nullptr);
    EXPECT_EQ(playText()->text, "Resume");
    EXPECT_TRUE(app->playStatus().starts_with("Paused: ")) << app->playStatus();
    EXPECT_TRUE(shows(app->playStatus()));
    EXPECT_FALSE(shows("Pause"));
    screenshot("paused");

    // Closed and opened again: still paused, and no background download takes it up.
    app.reset();
    openOnline();
    ASSERT_TRUE(framesUntil([&] { return app->play.view().paused.has_value(); }));
    EXPECT_TRUE(logHas("The download of Brickwald 1.0.0 is paused at "));
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_FALSE(app->play.view().backgroundInstall);
    ASSERT_NE(playText(), nullptr);
    EXPECT_EQ(playText()->text, "Resume");

    // Resume, signed in and at full speed now: the rest arrives and the game starts.
    playerProfile();
    ASSERT_FALSE(service.admin("DELETE", "/admin/misbehaviour", {}).is_null());
    signIn();
    frame();
    click("Resume");
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); })) << app->log.allText();
    EXPECT_TRUE(logHas("from an earlier download"));
    EXPECT_FALSE(isPaused(versions, file));
    EXPECT_FALSE(app->play.view().paused.has_value());
    const std::int64_t sent = service.admin("GET", "/admin/files-sent", {})["bytes"];
    EXPECT_GE(sent, static_cast<std::int64_t>(file.size));
    EXPECT_LT(sent, static_cast<std::int64_t>(file.size) + kept);
}

// A background download steps aside while the game runs, and continues when it has ended.
TEST_F(PlayBarTest, ABackgroundDownloadStepsAsideWhileTheGamePlays) {
    installSample("1.0.0");
    serve({"1.0.0", "1.1.0"}, {R"({"path": "/files/*", "rate_bps": 100000})"});
    openOnline();
    ASSERT_TRUE(framesUntil([&] { return app->play.view().backgroundVersion == "1.1.0"; }));
    signIn();
    // Another profile plays the installed 1.0.0 until this file appears.
    const fs::path gameEnd = dir / "game-end";
    addProfile("Old");
    Profile& old = app->profiles.profiles.back();
    old.version = "1.0.0";
    old.visibility = LauncherVisibility::keep;
    old.args = "--wait-for " + toUtf8(gameEnd);
    app->selectProfile("Old");
    frame();
    click(playText()->text);
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::running; }));
    EXPECT_TRUE(logHas("Paused the download of Brickwald 1.1.0 while the game runs"));
    ASSERT_TRUE(framesUntil([&] { return !app->play.view().backgroundInstall; }));
    EXPECT_FALSE(logHas("Download cancelled"));

    // The server sends nothing more while the game runs.
    const auto sentSoFar = [&] {
        return service.admin("GET", "/admin/files-sent", {})["bytes"].get<std::int64_t>();
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::int64_t before = sentSoFar();
    for (int i = 0; i < 60; ++i)
        frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(sentSoFar(), before);
    EXPECT_FALSE(app->play.view().backgroundInstall);

    std::ofstream(gameEnd) << "end";
    ASSERT_TRUE(framesUntil(
        [&] { return logHas("Continuing the download of Brickwald 1.1.0 in the background"); }));
    ASSERT_TRUE(framesUntil([&] { return sentSoFar() > before; }));
}

TEST_F(PlayBarTest, OffersTheUpdateWhenANewerReleaseIsOut) {
    serve({"1.0.0"});
    openOnline();
    ASSERT_TRUE(
        framesUntil([&] { return !app->play.view().installed.empty(); }));  // background download
    // The new release's download hangs, and is stopped: the bar offers the update.
    ASSERT_FALSE(
        service.admin("POST", "/admin/misbehaviour", {{"path", "/files/*"}, {"delay_ms", 20000}})
            .is_null());
    publish("1.1.0");
    app->play.refreshSoon(0);
    ASSERT_TRUE(framesUntil([&] { return app->play.view().backgroundVersion == "1.1.0"; }));
    app->play.cancelBackgroundDownload();
    ASSERT_TRUE(framesUntil([&] { return !app->play.view().backgroundInstall; }));
    frame();
    ASSERT_NE(playText(), nullptr);
    EXPECT_EQ(playText()->text, "Update");
    bool offered = false;
    for (const DrawnText& t : texts)
        offered |= t.text.starts_with("Update to 1.1.0 (");
    EXPECT_TRUE(offered);
}

TEST_F(PlayBarTest, ProgressFillAndShortenedStatus) {
    serve({});
    LauncherOptions options;
    options.offline = true;
    open(std::move(options), 720, 460, 1);
    // The player's install of 1.1.0, as its job reports it.
    Release release;
    release.version = "1.1.0";
    release.channel = "release";
    const std::shared_ptr<InstallProgress> progress = app->play.installPosted(release, false);
    progress->total = 1000;
    progress->done = 250;
    frame();
    EXPECT_TRUE(shows("Downloading 25%"));
    EXPECT_TRUE(app->playStatus().starts_with("Downloading 1.1.0: "));
    EXPECT_TRUE(shows(app->playStatus()));
    screenshot("progress");
    // The part not yet downloaded is darker than the part that is.
    const fs::path shot = shots() / "progress.png";
    std::ifstream in(shot, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Image image = decodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    ASSERT_GT(image.width, 0);
    const float gw = std::min(720.0f - 360, 190.0f);
    const float gx = std::round((720 - gw) / 2);
    const auto brightness = [&](float x, float y) {
        const std::size_t at =
            (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
        return image.pixels[at] + image.pixels[at + 1] + image.pixels[at + 2];
    };
    const float y = 460 - 58 + 14;
    EXPECT_GT(brightness(gx + 10, y), brightness(gx + gw - 20, y) + 60);

    // A long error is shortened with "..." and shown whole as the tooltip.
    InstallResult failed;
    failed.release = release;
    failed.progress = progress;
    failed.error = std::string(120, 'x');
    app->handleInstallResult(failed);
    frame();
    const DrawnText* status = nullptr;
    for (const DrawnText& t : texts)
        if (t.text.ends_with("...")) status = &t;
    ASSERT_NE(status, nullptr);
    EXPECT_LE(status->w, 720 - 340);
    EXPECT_EQ(status->colour, colourError);
    moveTo(360, 460 - 58 + 44);
    frame();
    EXPECT_EQ(app->ui.tooltip, app->play.view().game.status);
}

// A status the player must act on is read whole at every GUI scale: offline with nothing
// installed, Play says why. In the window's usual size it wraps onto two lines; where even two
// lines are too narrow, it is shortened and hovering it shows the whole text.
TEST_F(PlayBarTest, TheWholeStatusIsReadAtEveryGuiScale) {
    const std::string wanted =
        "Nothing installed yet: connect to the internet to install Brickwald";
    struct Case {
        int width;
        int height;
        int scale;
        bool wholeOnScreen;  // the window is wide enough for the text on two lines
    };
    for (const Case c :
         {Case{720, 460, 1, true}, Case{1100, 680, 2, true}, Case{1280, 780, 3, false}}) {
        SCOPED_TRACE(c.scale);
        app.reset();
        LauncherOptions options;
        options.offline = true;
        open(std::move(options), c.width, c.height, c.scale);
        ASSERT_EQ(app->ui.guiScale, c.scale);
        click("Play");
        frame();
        screenshot("status-" + std::to_string(c.scale));
        // The status line: under the Play button, between the profile and account controls.
        const float y0 = app->ui.height - kPlayBarHeight;
        const DrawnText* status = nullptr;
        for (const DrawnText& t : texts) {
            if (t.y >= y0 + 38 && t.x > 165 && t.x + t.w < app->ui.width - 85) status = &t;
        }
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->colour, colourError);
        std::string drawn = status->text;
        std::replace(drawn.begin(), drawn.end(), '\n', ' ');
        EXPECT_EQ(drawn == wanted, c.wholeOnScreen) << drawn;
        EXPECT_LE(status->w, app->ui.width - 340);
        EXPECT_LE(status->y + status->h, app->ui.height);
        if (drawn != wanted) {
            moveTo(status->x + status->w / 2, status->y + 2);
            frame();
            EXPECT_EQ(app->ui.tooltip, wanted);
        }
    }
}

}  // namespace
}  // namespace launcher
