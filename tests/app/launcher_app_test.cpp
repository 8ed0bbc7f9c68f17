// The Play road of a headless launcher against the real stand-in account service, with sample
// releases that pack the real sample game (tools/sample-game).
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include "account/account_store.h"
#include "account/skin.h"
#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "base/files.h"
#include "base/image.h"
#include "support/sample_releases.h"
#include "support/scoped_path.h"
#include "support/served_release.h"
#include "support/service_process.h"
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
        return testing::startHeadlessApp(dir / "data", service.baseUrl(), offline);
    }

    // A real login of the account "Tester" (with a date of birth, so friends and chat work),
    // put into the launcher as a finished sign-in leaves it.
    void signIn(LauncherApp& app) {
        ASSERT_TRUE(testing::putLogin(app, testing::signIn(service, "Tester")));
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
    EXPECT_TRUE(app->play.view().installed.empty());

    // Play before the first manifests arrived.
    app->playSelected();
    EXPECT_EQ(app->play.view().game.status, "Still checking for updates...");
    EXPECT_EQ(app->playStatus(), "Still checking for updates...");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    EXPECT_EQ(app->play.view().pendingManifests, 0);
    EXPECT_TRUE(logHas(*app, "Latest release: 1.1.0"));
    EXPECT_TRUE(logHas(*app, "Latest snapshot: 1.3-rc.1"));

    // The frame that saw the manifests started the background download of the latest release;
    // its result comes in a later frame.
    ASSERT_TRUE(app->play.view().backgroundInstall);
    EXPECT_EQ(app->play.view().backgroundVersion, "1.1.0");
    EXPECT_TRUE(logHas(*app, "Downloading Brickwald 1.1.0 (release) in the background"));

    // Online but signed out: Play waits for the sign-in.
    app->playSelected();
    EXPECT_TRUE(app->signIn.view().playAfterSignIn);
    EXPECT_TRUE(app->signIn.view().overlay);
    app->signIn.close();
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);

    // Signed in: Play turns the background download into the player's install, then starts
    // the game.
    signIn(*app);
    playWith(*app, "--lines 3 --exit 0");
    EXPECT_EQ(app->playLabel(), "Install");
    app->playSelected();
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::waiting);
    EXPECT_TRUE(app->play.view().installingForPlayer);
    EXPECT_EQ(app->play.view().foregroundInstall, app->play.view().backgroundInstall);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "Brickwald closed"); }));
    EXPECT_FALSE(logHas(*app, "Installing Brickwald 1.1.0"));
    EXPECT_TRUE(logHas(*app, "Installed version 1.1.0"));
    // Signed in and online: the game got its certificate, naming the identity key of its
    // folder, and the friends-and-chat login with the service's address (values never logged).
    EXPECT_FALSE(logHas(*app, "Playing offline"));
    EXPECT_TRUE(logHas(*app, "Got a login for friends and chat (valid for "));
    EXPECT_TRUE(logHas(*app, "Got a player certificate for Tester (valid for 24 h"));
    for (const char* line :
         {"  | env: BRICKWALD_API\n", "  | env: BRICKWALD_CERT\n", "  | env: BRICKWALD_SOCIAL\n",
          "  | certificate: names this folder's identity\n"}) {
        EXPECT_TRUE(logHas(*app, line)) << line;
    }
    EXPECT_TRUE(fs::exists(dir / "data" / "identity.key"));
    EXPECT_TRUE(logHas(*app, "  | line 3\n"));
    EXPECT_TRUE(fs::exists(dir / "data" / "versions" / "1.1.0" / "entry.json"));
    ASSERT_EQ(app->play.view().installed.size(), 1u);
    EXPECT_EQ(app->play.view().installed[0].title, "Deeper caves");
    EXPECT_FALSE(app->play.view().installingForPlayer);
    EXPECT_FALSE(app->play.view().game.crashReport.crashed);
    // The game's end brings the next manifest check within 5 seconds.
    EXPECT_LE(app->play.secondsUntilRefresh(), kRefreshAfterGameSeconds);

    // Exit code 1: the crash report keeps the last 12 lines and the log page opens.
    playWith(*app, "--lines 20 --exit 1");
    EXPECT_EQ(app->playLabel(), "Play");
    app->playSelected();
    // Signed in: the certificate job runs first.
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::preparing);
    EXPECT_EQ(app->playStatus(), "Getting your player certificate");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_TRUE(logHas(*app, "Brickwald crashed (exit code 1)"));
    EXPECT_TRUE(app->play.view().game.crashReport.crashed);
    EXPECT_EQ(app->play.view().game.crashReport.exitCode, 1);
    EXPECT_EQ(app->play.view().game.crashReport.lastLines.rfind("line 9\nline 10\n", 0), 0u)
        << app->play.view().game.crashReport.lastLines;
    EXPECT_NE(app->play.view().game.crashReport.lastLines.find("line 20\n"), std::string::npos);
    EXPECT_EQ(app->nav.page, Page::log);

    // A signal counts as a crash with 128 + the signal number.
    playWith(*app, "--signal 9");
    app->playSelected();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return testing::gameEnded(*app); }));
    EXPECT_EQ(app->play.view().game.crashReport.exitCode, 137);

    // A newer release appears: the refresh after the game finds it and downloads it in the
    // background; the old version, which no profile plays any more, is removed.
    publish("1.2.0");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "ready to play"); }));
    EXPECT_TRUE(logHas(*app, "Brickwald 1.2.0 is out (release)"));
    EXPECT_TRUE(logHas(*app, "Downloading Brickwald 1.2.0 (release) in the background"));
    EXPECT_TRUE(logHas(*app, "Brickwald 1.2.0 is installed, ready to play"));
    EXPECT_TRUE(logHas(*app, "Removed Brickwald 1.1.0: no profile plays it any more"));
    ASSERT_EQ(app->play.view().installed.size(), 1u);
    EXPECT_EQ(app->play.view().installed[0].version, "1.2.0");
    EXPECT_FALSE(fs::exists(dir / "data" / "versions" / "1.1.0"));
    EXPECT_EQ(app->playStatus(), "Ready to play Brickwald 1.2.0");
    // The service's news replace the fallback list, in the service's order.
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->newsState().serverNews.empty(); }));
    ASSERT_EQ(app->newsState().items.size(), app->newsState().serverNews.size());
    EXPECT_EQ(app->newsState().items[0].version, app->newsState().serverNews[0].version);
    // Nothing is left under temporary names.
    for (const auto& entry : fs::directory_iterator(dir / "data" / "versions")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

TEST_F(PlayRoadTest, PinnedVersionsAndMissingOnes) {
    publish("1.0.0");
    publish("1.1.0");
    auto app = startApp();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    signIn(*app);

    // A version neither installed nor in any manifest.
    app->profiles.currentProfile().version = "9.9.9";
    app->playSelected();
    EXPECT_EQ(app->play.view().game.status, "Version 9.9.9 is not available");
    EXPECT_TRUE(logHas(*app, "Version 9.9.9 is not available"));
    // Back to the latest release, so that the background download of 1.1.0 that may finish
    // meanwhile has a profile that plays it.
    app->profiles.currentProfile().version = "latest-release";

    // A second profile pinned to 1.0.0 keeps its version when the first one installs 1.1.0.
    Profile pinned;
    pinned.name = "Old";
    pinned.version = "1.0.0";
    pinned.visibility = LauncherVisibility::keep;
    pinned.args = "--exit 0";
    app->profiles.addProfile(pinned);
    app->selectProfile("Old");
    app->playSelected();
    // The background download of 1.1.0 gives way to the player's install of 1.0.0.
    EXPECT_TRUE(logHas(*app, "Installing Brickwald 1.0.0 (release)"));
    ASSERT_TRUE(runFramesUntil(*app, [&] { return logHas(*app, "Brickwald closed"); }));
    app->selectProfile("Brickwald");
    playWith(*app, "--exit 0");
    app->profiles.currentProfile().version = "latest-release";
    app->playSelected();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return testing::countOf(*app, "Brickwald closed") == 2; }));
    EXPECT_TRUE(logHas(*app, "Installed version 1.1.0"));
    EXPECT_FALSE(logHas(*app, "Removed Brickwald")) << app->log.allText();
    EXPECT_EQ(app->play.view().installed.size(), 2u);
}

// What the certificate job's completion does with each outcome: a banned account plays without a
// certificate but with friends and chat; an expired login goes back to the sign-in screen and
// Play resumes after it; a service gone during the job means playing offline.
TEST_F(PlayRoadTest, TheCertificateOutcomeDecidesHowTheGameStarts) {
    publish("1.1.0");
    auto app = startApp();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    signIn(*app);
    playWith(*app, "--exit 0");
    const auto play = [&](int closedBefore) {
        app->playSelected();
        return runFramesUntil(
            *app, [&] { return testing::countOf(*app, "Brickwald closed") > closedBefore; });
    };
    // The install and a start with everything.
    ASSERT_TRUE(play(0));
    EXPECT_EQ(testing::countOf(*app, "  | env: BRICKWALD_CERT\n"), 1);

    // Banned from servers: no certificate, but the friends-and-chat login is asked for.
    ASSERT_FALSE(
        service.admin("POST", "/admin/accounts", {{"name", "Tester"}, {"banned", true}}).is_null());
    ASSERT_TRUE(play(1));
    EXPECT_TRUE(logHas(*app,
                       "Your account is banned from multiplayer servers: playing without a "
                       "certificate (singleplayer only)"));
    EXPECT_EQ(testing::countOf(*app, "  | env: BRICKWALD_CERT\n"), 1);
    EXPECT_EQ(testing::countOf(*app, "  | env: BRICKWALD_SOCIAL\n"), 2);
    EXPECT_EQ(testing::countOf(*app, "  | env: BRICKWALD_API\n"), 2);

    // The login is refused at the refresh: back to the sign-in screen, Play resumes after it.
    ASSERT_FALSE(service
                     .admin("POST", "/admin/misbehaviour",
                            {{"path", "/v1/auth/refresh"},
                             {"status", 400},
                             {"times", 1},
                             {"body", {{"error", "invalid_grant"}}}})
                     .is_null());
    app->playSelected();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->signIn.view().overlay; }));
    EXPECT_TRUE(app->signIn.view().playAfterSignIn);
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    EXPECT_EQ(app->signIn.view().message.text, "Your login has expired. Please log in again.");
    EXPECT_EQ(toneColour(app->signIn.view().message.tone), 0xFFD66BFFu);
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    EXPECT_EQ(app->play.view().game.status, "Your login has expired: log in again");
    EXPECT_TRUE(app->accountBox->read().refreshToken.empty());
    EXPECT_FALSE(fs::exists(dir / "data" / kAccountFileName));

    // Signed in again; the service goes away while the job runs: the game starts offline.
    app->signIn.close();
    ASSERT_FALSE(service.admin("POST", "/admin/accounts", {{"name", "Tester"}, {"banned", false}})
                     .is_null());
    signIn(*app);
    service.stop();
    ASSERT_TRUE(play(2));
    EXPECT_TRUE(logHas(*app,
                       "Can't reach the account server: playing offline (online servers will "
                       "refuse)"));
    EXPECT_FALSE(app->isOnline());
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::savedOffline);
    EXPECT_EQ(testing::countOf(*app, "  | env: BRICKWALD_SOCIAL\n"), 2);
}

// A 64x64 skin PNG whose colours depend on `tag` (stb_image_write through the launcher).
std::string skinPng(std::uint8_t tag) {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 5 + tag);
    return encodePng(64, 64, rgba.data());
}

// The skin page's account work: reading the skin and capes after the sign-in, a dropped file
// uploaded, a bad file refused before any request, a press while busy ignored, the cape cycle,
// the reset, and the file dialog (a stand-in zenity on PATH, then none at all).
TEST_F(PlayRoadTest, SkinPageReadsUploadsResetsAndChangesCapes) {
    auto app = startApp();
    signIn(*app);
    app->fetchSkin();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->skin.view().skinKnown; }));
    EXPECT_TRUE(app->skin.view().accountSkin.id.empty());
    ASSERT_EQ(app->skin.view().capes.size(), 2u);  // every account of the stand-in owns two
    EXPECT_TRUE(app->skin.view().wornCapeId.empty());

    // A dropped file goes to the skin page and is uploaded with the page's arm model.
    app->showPage(Page::news);
    const fs::path file = dir / "my skin.png";
    testing::writeFile(file, skinPng(1));
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup(file.c_str());
    app->handleEvent(drop);
    app->frame(0.05f);  // the drop is applied with the next frame
    EXPECT_EQ(app->nav.page, Page::skin);
    EXPECT_TRUE(app->skin.view().busy);
    EXPECT_EQ(app->skin.view().status.text, "Uploading...");
    // A press while the upload runs does nothing.
    app->resetSkin();
    app->wearCape(app->skin.view().capes[0].id);
    EXPECT_EQ(app->skin.view().status.text, "Uploading...");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
    EXPECT_EQ(app->skin.view().status.text, "Saved: the new skin shows the next time you play.");
    EXPECT_EQ(toneColour(app->skin.view().status.tone), 0x8FE388FFu);
    const std::string id = skinIdOfPng(skinPng(1));
    EXPECT_EQ(app->skin.view().accountSkin.id, id);
    EXPECT_FALSE(app->skin.view().accountSkin.slim);
    EXPECT_EQ(app->skin.view().shownSkinPng, skinPng(1));
    EXPECT_TRUE(logHas(*app, "Changed your skin (classic)"));
    EXPECT_FALSE(logHas(*app, "Reset your skin"));
    std::string cached;
    EXPECT_TRUE(readCachedPicture(kSkinPicture, dir / "data", id, cached));

    // Slim arms upload the shown skin again as a slim one.
    app->changeArmModel(true);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
    EXPECT_TRUE(app->skin.view().accountSkin.slim);
    EXPECT_TRUE(logHas(*app, "Changed your skin (slim)"));

    // Bad files are refused with their reasons before anything is sent.
    testing::writeFile(dir / "big.png", std::string(kMaxSkinBytes + 1, 'x'));
    app->chooseSkinFile((dir / "big.png").string());
    EXPECT_EQ(app->skin.view().status.text, "big.png: a skin is a PNG file of at most 32 KB.");
    EXPECT_EQ(toneColour(app->skin.view().status.tone), 0xFF6B6BFFu);
    EXPECT_FALSE(app->skin.view().busy);
    testing::writeFile(dir / "notes.txt", "hello");
    app->chooseSkinFile((dir / "notes.txt").string());
    EXPECT_EQ(app->skin.view().status.text, "notes.txt: not a PNG image.");
    app->chooseSkinFile((dir / "missing.png").string());
    EXPECT_EQ(app->skin.view().status.text, "missing.png: can't read it.");

    // The cape cycle: the first one on, then off.
    const CapeInfo first = app->skin.view().capes[0];
    app->wearCape(first.id);
    EXPECT_EQ(app->skin.view().status.text, "Putting the cape on...");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
    EXPECT_EQ(app->skin.view().wornCapeId, first.id);
    EXPECT_EQ(app->skin.view().status.text,
              "Saved: the " + first.name + " cape shows the next time you play.");
    EXPECT_EQ(app->skin.view().previewCapeImage.frames, first.frames);
    EXPECT_TRUE(readCachedPicture(kCapePicture, dir / "data", first.id, cached));
    app->wearCape("");
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
    EXPECT_EQ(app->skin.view().status.text, "No cape from the next time you play.");
    EXPECT_TRUE(app->skin.view().wornCapeId.empty());
    EXPECT_TRUE(logHas(*app, "Took your cape off"));

    // Back to the default skin.
    app->resetSkin();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
    EXPECT_EQ(app->skin.view().status.text,
              "Back to the default skin (from the next time you play).");
    EXPECT_TRUE(app->skin.view().accountSkin.id.empty());
    EXPECT_TRUE(app->skin.view().shownSkinPng.empty());

    // The file dialog: a stand-in zenity answers with the file's path.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    testing::writeFile(bin / "zenity", "#!/bin/sh\necho '" + file.string() + "'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    {
        testing::ScopedPath path(bin.string());
        app->openSkinFileDialog();
        ASSERT_TRUE(runFramesUntil(*app, [&] { return app->skin.view().busy; }));
        ASSERT_TRUE(runFramesUntil(*app, [&] { return !app->skin.view().busy; }));
        EXPECT_EQ(app->skin.view().accountSkin.id, id);
        EXPECT_TRUE(app->skin.view().accountSkin.slim);  // the page's arm model
    }
    {
        // Neither zenity nor kdialog: the player is asked to drop the file instead.
        testing::ScopedPath path((dir / "nothing").string());
        app->openSkinFileDialog();
        EXPECT_EQ(app->skin.view().status.text,
                  "The file dialog didn't open: drop the PNG on this window instead.");
        EXPECT_TRUE(logHas(*app,
                           "The file dialog didn't open: neither zenity nor kdialog is "
                           "installed"));
    }

    // Logging out empties the page.
    app->logout();
    EXPECT_FALSE(app->skin.view().skinKnown);
    EXPECT_TRUE(app->skin.view().capes.empty());
    app->chooseSkinFile(file.string());
    EXPECT_EQ(app->skin.view().status.text, "Log in to change your skin.");
}

TEST_F(PlayRoadTest, ServerThatCannotBeReachedFallsBackToInstalledVersions) {
    service.stop();
    auto app = startApp();
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    EXPECT_FALSE(app->isOnline());
    EXPECT_TRUE(logHas(*app, "Can't check for updates: "));
    app->playSelected();
    EXPECT_EQ(app->play.view().game.status,
              "Nothing installed yet: connect to the internet to install Brickwald");
}

}  // namespace
}  // namespace launcher
