// Starting the game for the selected profile and watching it while it runs. A signed-in,
// online start first runs the certificate job on `general`; its completion decides how the
// game starts.
#include <memory>

#include "app/launcher_app.h"
#include "launch/certificate_job.h"
#include "settings/build_settings.h"

namespace launcher {

// A start goes through launch, in some cases a certificate job, and then startGame, while play
// keeps the launch state. launch goes straight to startGame with an empty certificate and token
// when the launcher is offline, nobody is signed in or there is no account client. Otherwise the
// job's result arrives in finishLaunchPrep, which turns play's decision into a normal start, an
// offline start or the sign-in screen. watchGame handles the other end and does nothing until play
// reports that the game has ended.
void LauncherApp::launch(const std::string& version) {
    play.launchBegun(version);
    const Profile profile = profiles.currentProfile();
    const std::filesystem::path gameFolder = gameFolderFor(profile, dataDir);
    prepareGameFolder(gameFolder);
    if (!isOnline() || signIn.view().phase != SignInPhase::signedIn || !accountClient) {
        log.logInfo(kPlayingOfflineText);
        startGame(version, {}, {});
        return;
    }
    CertificateJobInput input;
    input.accountFile = accountFile;
    input.format = certificateFormatFor(version, play.view().installed);
    input.gameFolder = gameFolder;
    input.dataFolder = dataDir;
    input.version = version;
    // The job holds its own copy of input, because launch returns without waiting for it.
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), input]() -> Completion {
            auto prep = std::make_shared<LaunchPrep>(runCertificateJob(*box, *client, input));
            return [this, prep] { finishLaunchPrep(*prep); };
        });
}

void LauncherApp::finishLaunchPrep(const LaunchPrep& prep) {
    // A result that play no longer wants is dropped here, before it can start a game or touch the
    // sign-in state.
    if (!play.prepWanted(prep)) return;
    const PrepDecision decision = play.prepArrived(prep, unixNow(), builtInWebName());
    switch (decision.action) {
        case PrepAction::start:
            startGame(prep.version, decision.certificate, decision.socialToken);
            break;
        case PrepAction::startOffline:
            connectivity.note(ApiErrorKind::Unreachable);
            signIn.keepOffline();
            startGame(prep.version, {}, {});
            break;
        case PrepAction::loginExpired:
            signIn.loginEnded();
            signIn.say({decision.signInMessage, Tone::notice});
            signIn.open(true);
            break;
        case PrepAction::failed:
            break;
    }
}

void LauncherApp::startGame(const std::string& version, const std::string& certificate,
                            const std::string& socialToken) {
    GameStartRequest request;
    request.versionsDir = versionsDir;
    request.dataDir = dataDir;
    request.profile = profiles.currentProfile();
    request.version = version;
    request.certificate = certificate;
    request.socialToken = socialToken;
    // Without an account client there is no base address to ask for, so the configured one is
    // used; launch can get here that way.
    request.apiBase = accountClient ? accountClient->baseUrl() : options.apiBase;
    switch (play.startGame(request)) {
        case GameStart::failed:
        case GameStart::keep:
            break;
        case GameStart::notInstalled:
            // The installed list named a version that could not be found, so it is read from disk
            // again.
            scanInstalledVersions();
            break;
        case GameStart::hideWindow:
            hideWindow();
            break;
        case GameStart::quit:
            quitRequested = true;
            break;
    }
}

void LauncherApp::watchGame() {
    const GameEnd end = play.watchGame();
    if (!end.ended) return;
    // Quitting wins over showing the window, while a crash selects the log page in either case.
    if (end.quit) {
        quitRequested = true;
    } else if (end.showWindow) {
        showWindow();
    }
    if (end.crashed) {
        showPage(Page::log);
    }
}

}  // namespace launcher
