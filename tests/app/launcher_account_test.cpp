// The login that lasts between runs: a headless launcher starts with a saved login, refreshes it
// against the stand-in account service, and shows each outcome in the play bar's account box and
// on the sign-in screen; logging out forgets it on disk too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "app/account_support.h"
#include "net/http_curl.h"
#include "ui/palette.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::drawnAccountTexts;
using testing::drawsStartOf;
using testing::findText;
using testing::logHas;
using testing::runFramesUntil;

class SavedLoginAtStart : public testing::AccountAppTest {};

TEST_F(SavedLoginAtStart, AnsweredRefreshSignsInAndTheLoginLastsToTheNextRun) {
    serve();
    const AccountTokens saved = saveServiceLogin();
    // The refresh is held back so that the checking state can be seen.
    misbehave({{"path", "/v1/auth/refresh"}, {"delay_ms", 1500}, {"times", 1}});

    auto app = startApp();
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::saved);
    EXPECT_EQ(app->accountBox->read().refreshToken, saved.refreshToken);
    EXPECT_TRUE(app->playBarView().busy);
    auto texts = drawnAccountTexts(*app);
    EXPECT_NE(findText(texts, "Welcome, Ada_Brick"), nullptr);
    EXPECT_NE(findText(texts, "Checking your login..."), nullptr);

    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn);
    EXPECT_TRUE(logHas(*app, "Logged in as Ada_Brick"));
    EXPECT_TRUE(app->isOnline());
    const AccountTokens refreshed = app->accountBox->read();
    EXPECT_FALSE(refreshed.accessToken.empty());
    EXPECT_NE(refreshed.refreshToken, saved.refreshToken);
    texts = drawnAccountTexts(*app);
    EXPECT_NE(findText(texts, "Logged in"), nullptr);
    EXPECT_EQ(findText(texts, "Checking your login..."), nullptr);
    // The file holds the rotated token, still for the owner only; no secret reached the log.
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, refreshed.refreshToken);
    EXPECT_EQ(testing::fileMode(accountFile()), 0600u);
    EXPECT_FALSE(logHas(*app, refreshed.refreshToken));
    EXPECT_FALSE(logHas(*app, refreshed.accessToken));
    EXPECT_FALSE(logHas(*app, saved.refreshToken));

    // The next run starts from the saved login again.
    app.reset();
    app = startApp();
    EXPECT_EQ(app->signIn.view().accountName, "Ada_Brick");
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn);

    // Logging out forgets the login on disk: the run after that is signed out and asks nothing.
    app->logout();
    EXPECT_FALSE(fs::exists(accountFile()));
    EXPECT_TRUE(logHas(*app, "Logged out Ada_Brick"));
    EXPECT_NE(findText(drawnAccountTexts(*app), "Not logged in"), nullptr);
    app.reset();
    ASSERT_FALSE(service.admin("DELETE", "/admin/requests").is_null());
    app = startApp();
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), 0);
}

TEST_F(SavedLoginAtStart, UnreachableServicePlaysOfflineAndKeepsTheLogin) {
    serve();
    const AccountTokens saved = saveServiceLogin();
    // Every API reply is cut off before its first byte.
    misbehave({{"path", "/v1/*"}, {"status", 200}, {"body", "{}"}, {"cut_after", 0}});

    auto app = startApp();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::savedOffline);
    EXPECT_FALSE(app->isOnline());
    EXPECT_TRUE(logHas(*app, "Can't reach the account server ("));
    EXPECT_TRUE(logHas(*app, "): playing offline"));
    EXPECT_EQ(app->accountBox->read().refreshToken, saved.refreshToken);
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, saved.refreshToken);

    ASSERT_TRUE(runFramesUntil(*app, [&] { return app->play.view().manifestsReady; }));
    const auto bar = drawnAccountTexts(*app);
    EXPECT_NE(findText(bar, "Welcome, Ada_Brick"), nullptr);
    const DrawnText* offline = findText(bar, "Offline: servers won't let you in");
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->colour, colourHighlight);
    // The sign-in screen offers to play offline (nothing is installed, so the button is off).
    const auto screen = drawnAccountTexts(*app, true);
    EXPECT_TRUE(drawsStartOf(screen, "Can't reach 127.0.0.1:"));
    EXPECT_NE(findText(screen, "Play offline"), nullptr);
}

TEST_F(SavedLoginAtStart, ARefreshedLoginThatCannotBeSavedSaysWhyInTheLog) {
    serve();
    const AccountTokens saved = saveServiceLogin();
    // A folder where the save writes its temporary file: the rotated login cannot be written.
    fs::path temporary = accountFile();
    temporary += ".tmp";
    fs::create_directories(temporary);

    auto app = startApp();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn);
    // The login goes on for this run, and the log says why it is not kept.
    const std::string line = "Could not save the login to " + accountFile().string() +
                             ": could not write a temporary file: ";
    EXPECT_TRUE(logHas(
        *app, line + std::generic_category().message(EEXIST) + " (it lasts for this run only)"))
        << app->log.allText();
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, saved.refreshToken);
    EXPECT_FALSE(logHas(*app, app->accountBox->read().refreshToken));
}

TEST_F(SavedLoginAtStart, RefusedLoginIsDeletedAndTheSignInScreenSaysWhy) {
    serve();
    saveServiceLogin();
    testing::writeFile(dir / "data" / "launcher_account.txt", "refreshToken:older\n");
    misbehave({{"path", "/v1/auth/refresh"},
               {"status", 400},
               {"body", {{"error", "invalid_grant"}, {"message", "That login is over."}}}});

    auto app = startApp();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    EXPECT_TRUE(app->accountBox->read().refreshToken.empty());
    EXPECT_FALSE(app->isSignedIn());
    EXPECT_FALSE(fs::exists(accountFile()));
    EXPECT_FALSE(fs::exists(dir / "data" / "launcher_account.txt"));
    EXPECT_TRUE(
        logHas(*app, "The saved login was refused: Your login has expired. Please log in again."));
    EXPECT_NE(findText(drawnAccountTexts(*app), "Not logged in"), nullptr);

    // "Log in" shows the screen with the reason.
    app->signIn.open(false);
    const auto screen = drawnAccountTexts(*app);
    const DrawnText* message = nullptr;
    for (const DrawnText& t : screen) {
        if (t.text.rfind("Your login has expired.", 0) == 0) message = &t;
    }
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->colour, colourHighlight);
    EXPECT_NE(findText(screen, "Log in with your browser"), nullptr);
}

TEST_F(SavedLoginAtStart, OfflineRunKeepsTheLoginWithoutAsking) {
    serve();
    const AccountTokens saved = saveServiceLogin();
    ASSERT_FALSE(service.admin("DELETE", "/admin/requests").is_null());
    auto app = startApp(true);
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::savedOffline);
    EXPECT_NE(findText(drawnAccountTexts(*app), "Offline: servers won't let you in"), nullptr);
    app->frame(0.05f);
    app.reset();
    EXPECT_EQ(requestsTo("/v1/auth/refresh"), 0);
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, saved.refreshToken);
}

// Each test runs in a process of its own, which has not loaded libcurl before the launcher does.
bool curlLoaded() {
    void* handle = ::dlopen(kCurlLibraryFile, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

// Whether libcurl was loaded before any test ran, as it is when the program links it.
const bool kCurlLoadedBeforeMain = curlLoaded();

// A headless launcher on `dataDir` and the service at `apiBase`, started up to its clients: the
// log and setUpServices, not yet prepareFirstState.
std::unique_ptr<LauncherApp> launcherWithClients(const fs::path& dataDir,
                                                 const std::string& apiBase,
                                                 std::unique_ptr<Http> http = nullptr) {
    LauncherOptions options;
    options.dataDir = dataDir;
    options.apiBase = apiBase;
    auto app = std::make_unique<LauncherApp>(std::move(options), true);
    app->openLauncherLog();
    EXPECT_TRUE(app->setUpServices(std::move(http)));
    return app;
}

TEST_F(SavedLoginAtStart, AnOfflineRunNeverLoadsTheNetworkLibraryAndAnOnlineOneFromItsFirstJob) {
    serve();
    saveServiceLogin();
    ASSERT_FALSE(kCurlLoadedBeforeMain) << "this test program links libcurl";
    if (curlLoaded()) {
        // Once loaded it stays: ctest runs each test in a process of its own.
        GTEST_SKIP() << "an earlier test in this process loaded libcurl";
    }
    auto app = startApp(true);
    for (int i = 0; i < 5; ++i)
        app->frame(0.05f);
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::savedOffline);
    EXPECT_FALSE(curlLoaded());
    app.reset();

    // Online: setting up the clients loads nothing; the first job does.
    app = launcherWithClients(dir / "data", service.baseUrl());
    EXPECT_FALSE(curlLoaded());
    app->prepareFirstState();
    ASSERT_TRUE(
        runFramesUntil(*app, [&] { return app->signIn.view().phase != SignInPhase::saved; }));
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn);
    EXPECT_TRUE(curlLoaded());
}

TEST_F(SavedLoginAtStart, ANetworkLibraryThatCannotBeLoadedPlaysOfflineAndKeepsTheLogin) {
    serve();
    const AccountTokens saved = saveServiceLogin();
    ASSERT_FALSE(service.admin("DELETE", "/admin/requests").is_null());
    // A launcher whose libcurl cannot be loaded.
    auto app =
        launcherWithClients(dir / "data", service.baseUrl(),
                            makeCurlHttp("Brickwald-Launcher/test", "libbrickwald-absent.so.4"));
    app->prepareFirstState();
    // Online until the first job's answer: the saved login is being checked, the manifests are
    // asked for.
    EXPECT_FALSE(app->options.offline);
    EXPECT_GT(app->play.view().pendingManifests, 0);

    ASSERT_TRUE(runFramesUntil(*app, [&] {
        return app->options.offline && app->play.view().pendingManifests == 0 &&
               !app->workers.general.busy();
    }));
    std::string reason;
    ASSERT_FALSE(app->http->available(reason));
    EXPECT_TRUE(logHas(*app,
                       "The network library could not be started (libbrickwald-absent.so.4 "
                       "could not be loaded: "));
    EXPECT_TRUE(logHas(*app, reason));
    EXPECT_TRUE(logHas(*app, "Offline: nothing will be fetched"));
    // The refresh posted behind the question failed with the same sentence.
    EXPECT_TRUE(logHas(*app, "Can't reach the account server (" + reason + "): playing offline"));
    EXPECT_FALSE(app->isOnline());
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::savedOffline);
    EXPECT_NE(findText(drawnAccountTexts(*app), "Offline: servers won't let you in"), nullptr);
    EXPECT_EQ(app->accountBox->read().refreshToken, saved.refreshToken);
    EXPECT_EQ(app->playStatus(), "Offline, and nothing is installed yet");

    // Offline from then on: later frames post nothing, and nothing reached the service.
    for (int i = 0; i < 5; ++i)
        app->frame(0.05f);
    EXPECT_FALSE(app->workers.general.busy());
    app.reset();
    const nlohmann::json requests = service.admin("GET", "/admin/requests");
    EXPECT_TRUE(requests["requests"].empty()) << requests.dump();
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, saved.refreshToken);
}

TEST_F(SavedLoginAtStart, DamagedAccountFileIsMovedAsideAndLogged) {
    serve();
    testing::writeFile(accountFile(), "BWRF garbage");
    auto app = startApp();
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    EXPECT_TRUE(logHas(*app, toUtf8(accountFile()) +
                                 " is damaged (kept as launcher_account.dat.damaged): logged out"));
    EXPECT_TRUE(fs::exists(dir / "data" / "launcher_account.dat.damaged"));
}

}  // namespace
}  // namespace launcher
