// Starting the game for the selected profile and watching it while it runs.
#include "app/launcher_app.h"

namespace launcher {

void LauncherApp::launch(const std::string& version) {
    beginLaunch(game, version);
    const Profile profile = profiles.currentProfile();
    prepareGameFolder(gameFolderFor(profile, dataDir));
    // A signed-in, online launch gets its player certificate from a job on `general` once the
    // certificate job exists; until then every launch takes the offline road.
    log.logInfo(kPlayingOfflineText);
    startGame(version, {}, {});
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
    request.apiBase = accountClient ? accountClient->baseUrl() : options.apiBase;
    switch (launcher::startGame(game, request, log)) {
        case GameStart::failed:
        case GameStart::keep:
            break;
        case GameStart::notInstalled:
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
    const GameEnd end = launcher::watchGame(game, log);
    if (!end.ended) return;
    refreshSoon();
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
