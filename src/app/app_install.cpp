// The frame-loop side of game installs: starting them, their results, and the removal of
// versions no profile needs any more.
#include "app/launcher_app.h"
#include "release/install_flow.h"

namespace launcher {

void LauncherApp::install(const Release& release, bool background) {
    auto progress = std::make_shared<InstallProgress>();
    if (background) {
        backgroundInstall = progress;
        backgroundVersion = release.version;
        log.logInfo("Downloading Brickwald " + release.version + " (" + release.channel +
                    ") in the background");
    } else {
        installingForPlayer = true;
        playVersion = release.version;
        foregroundInstall = progress;
        game.launchState = LaunchPhase::waiting;
        game.launchVersion = release.version;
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
    const bool forPlayer = result.progress == foregroundInstall && installingForPlayer;
    if (result.progress == backgroundInstall) {
        backgroundInstall.reset();
        backgroundVersion.clear();
    }
    if (forPlayer) {
        foregroundInstall.reset();
        installingForPlayer = false;
    }
    scanInstalledVersions();
    rebuildNews();

    if (!result.success) {
        if (result.background) failedBackgroundVersion = version;
        const std::string text = installFailureText(result);
        if (forPlayer) {
            game.launchStatus = text;
            game.launchState = LaunchPhase::idle;
        }
        log.logError(text);
        return;
    }
    if (version == failedBackgroundVersion) failedBackgroundVersion.clear();
    if (manifestsReady && isOnline()) removeUnneededVersions();
    if (forPlayer) {
        launch(version);
    } else {
        log.logInfo("Brickwald " + version + " is installed, ready to play");
    }
}

void LauncherApp::removeUnneededVersions() {
    const std::set<std::string> keep =
        versionsToKeep(profiles, installed, releaseManifest.get(), snapshotManifest.get());
    std::set<std::string> inUse;
    if (game.launchState != LaunchPhase::idle || installingForPlayer) inUse.insert(playVersion);
    if (game.launchState != LaunchPhase::idle) inUse.insert(game.launchVersion);
    if (backgroundInstall) inUse.insert(backgroundVersion);

    const std::vector<std::string> remove = versionsToRemove(installed, keep, inUse);
    for (const std::string& version : remove)
        removeInstalledVersion(versionsDir, version, log);
    if (!remove.empty()) scanInstalledVersions();
}

}  // namespace launcher
