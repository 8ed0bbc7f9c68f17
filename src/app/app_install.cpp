// The frame-loop side of game installs: starting them, their results, and the removal of
// versions no profile needs any more.
#include "app/launcher_app.h"
#include "release/install_flow.h"
#include "release/resumable_download.h"

namespace launcher {

void LauncherApp::install(const Release& release, bool background) {
    auto progress = std::make_shared<InstallProgress>();
    if (background) {
        play.backgroundInstall = progress;
        play.backgroundVersion = release.version;
        log.logInfo("Downloading Brickwald " + release.version + " (" + release.channel +
                    ") in the background");
    } else {
        play.installingForPlayer = true;
        play.playVersion = release.version;
        play.foregroundInstall = progress;
        game.phase = LaunchPhase::waiting;
        game.version = release.version;
        log.logInfo("Installing Brickwald " + release.version + " (" + release.channel + ")");
    }
    // The one place an install job is made.
    workers.installs.post([this, client = http.get(), release, folder = versionsDir, progress,
                           background]() -> Completion {
        auto result = std::make_shared<InstallResult>(
            runInstallTask(*client, release, folder, progress, background, log));
        return [this, result] { handleInstallResult(*result); };
    });
}

void LauncherApp::handleInstallResult(const InstallResult& result) {
    const std::string& version = result.release.version;
    const bool forPlayer = result.progress == play.foregroundInstall && play.installingForPlayer;
    if (result.progress == play.backgroundInstall) {
        play.backgroundInstall.reset();
        play.backgroundVersion.clear();
    }
    if (forPlayer) {
        play.foregroundInstall.reset();
        play.installingForPlayer = false;
    }
    scanInstalledVersions();
    rebuildNews();

    if (!result.success) {
        if (result.background) play.failedBackgroundVersion = version;
        const std::string text = installFailureText(result);
        if (forPlayer) {
            game.status = text;
            game.phase = LaunchPhase::idle;
        }
        log.logError(text);
        return;
    }
    if (version == play.failedBackgroundVersion) play.failedBackgroundVersion.clear();
    if (play.manifestsReady && isOnline()) removeUnneededVersions();
    if (forPlayer) {
        launch(version);
    } else {
        log.logInfo("Brickwald " + version + " is installed, ready to play");
    }
}

void LauncherApp::removeUnneededVersions() {
    const std::set<std::string> keep =
        versionsToKeep(profiles.versionSettings(), play.installed, play.releaseManifest.get(),
                       play.snapshotManifest.get());
    std::set<std::string> inUse;
    if (game.phase != LaunchPhase::idle || play.installingForPlayer) inUse.insert(play.playVersion);
    if (game.phase != LaunchPhase::idle) inUse.insert(game.version);
    if (play.backgroundInstall) inUse.insert(play.backgroundVersion);

    const std::vector<std::string> remove = versionsToRemove(play.installed, keep, inUse);
    for (const std::string& version : remove)
        removeInstalledVersion(versionsDir, version, log);
    if (!remove.empty()) scanInstalledVersions();
    removeUnneededDownloads();
}

void LauncherApp::removeUnneededDownloads() {
    // A running install may be writing its partial file.
    if (play.foregroundInstall || play.backgroundInstall) return;
    const int removed = removeUnneededPartials(
        versionsDir,
        partialsToKeep(play.installed, play.releaseManifest.get(), play.snapshotManifest.get()));
    if (removed > 0) {
        log.logInfo("Removed " + std::to_string(removed) +
                    " unfinished download(s) that no release needs any more");
    }
}

void LauncherApp::cancelPlayerDownload() {
    if (!play.foregroundInstall) return;
    play.foregroundInstall->cancel = true;
    log.logInfo("Cancelling the download");
}

}  // namespace launcher
