// Manifests, installed versions and the Play decision of LauncherApp.
#include <algorithm>

#include "account/game_manifest.h"
#include "app/launcher_app.h"
#include "platform/names.h"

namespace launcher {

void LauncherApp::fetchManifests(bool background) {
    if (options.offline) return;
    if (!background) play.pendingManifests += 2;
    const std::string current =
        play.installed.empty() ? std::string() : play.installed.front().version;
    for (const char* channel : {"release", "snapshot"}) {
        workers.general.post([this, client = accountClient.get(), channel = std::string(channel),
                              current, keys = trustedKeys, background]() -> Completion {
            auto result = std::make_shared<ManifestResult>(fetchGameManifest(
                *client, platform::releasePlatformName(), channel, current, keys, background));
            return [this, result] { handleManifestResult(*result); };
        });
    }
}

void LauncherApp::handleManifestResult(const ManifestResult& result) {
    const std::string& channel = result.channel;
    if (!result.background) --play.pendingManifests;
    const ApiErrorKind kind = result.outcome.kind;
    connectivity.note(kind);
    if (kind == ApiErrorKind::Unreachable && channel == "release") {
        log.logInfo("Can't check for updates: " + result.outcome.message);
    }
    if (kind != ApiErrorKind::Ok && kind != ApiErrorKind::Unreachable) {
        log.logError("The " + channel + " manifest failed: " + userMessage(result.outcome));
    }
    if (kind == ApiErrorKind::Ok && result.manifest) {
        const Manifest& manifest = *result.manifest;
        if (!manifest.understood) log.logError("The " + channel + " manifest was not understood");
        for (const std::string& problem : manifest.problems) {
            log.logError("Skipped a " + channel + " entry: " + problem);
        }
        std::shared_ptr<const Manifest>& kept =
            channel == "release" ? play.releaseManifest : play.snapshotManifest;
        const std::string before =
            kept && !kept->releases.empty() ? kept->releases.front().version : std::string();
        kept = result.manifest;
        const std::string after =
            manifest.releases.empty() ? std::string() : manifest.releases.front().version;
        if (result.background) {
            if (!after.empty() && after != before) {
                log.logInfo("Brickwald " + after + " is out (" + channel + ")");
            }
            rebuildNews();
        } else if (!after.empty()) {
            log.logInfo("Latest " + channel + ": " + after);
        }
    }
    if (!result.background && play.pendingManifests <= 0) {
        play.manifestsReady = true;
        rebuildNews();
        if (isOnline()) removeUnneededDownloads();
    }
}

bool LauncherApp::isSignedIn() const {
    const AccountTokens tokens = accountBox->read();
    return !tokens.accessToken.empty() || !tokens.refreshToken.empty() ||
           !tokens.accountId.empty() || !tokens.accountName.empty() || tokens.expiresAt != 0;
}

void LauncherApp::scanInstalledVersions() {
    // In a data folder others could change, a game program may be anyone's: none is offered.
    play.installed = dataFolderUsable ? launcher::scanInstalledVersions(versionsDir)
                                      : std::vector<InstalledVersion>{};
}

Resolution LauncherApp::resolveSelected() {
    const bool useManifests = play.manifestsReady && isOnline();
    return resolveVersion(profiles.currentProfile().version, play.installed,
                          useManifests ? play.releaseManifest.get() : nullptr,
                          useManifests ? play.snapshotManifest.get() : nullptr);
}

void LauncherApp::playSelected() {
    if (play.installingForPlayer) return;
    game.status.clear();
    if (play.pendingManifests > 0) {
        game.status = "Still checking for updates...";
        return;
    }
    if (isOnline() && !isSignedIn()) {
        // Play goes on once the player has signed in; the sign-in screen says how.
        signIn.open(true);
        return;
    }
    const Resolution resolution = resolveSelected();
    if (!resolution.version.empty()) {
        if (resolution.release != nullptr && play.backgroundInstall &&
            play.backgroundVersion == resolution.version) {
            // The background download of this version becomes the player's install.
            play.foregroundInstall = play.backgroundInstall;
            play.installingForPlayer = true;
            play.playVersion = resolution.version;
            game.phase = LaunchPhase::waiting;
            game.version = resolution.version;
            return;
        }
        if (play.backgroundInstall) play.backgroundInstall->cancel = true;
        if (resolution.release != nullptr) {
            install(*resolution.release, false);
        } else {
            launch(resolution.version);
        }
        return;
    }
    const std::string& wanted = profiles.currentProfile().version;
    if (!isOnline()) {
        game.status = "Nothing installed yet: connect to the internet to install Brickwald";
    } else if (isLatestWord(wanted)) {
        game.status = "No version to install";
    } else {
        game.status = "Version " + wanted + " is not available";
    }
    log.logError(game.status);
}

void LauncherApp::updateInBackground(float dt) {
    play.refreshTimer -= dt;
    if (play.refreshTimer <= 0 && play.pendingManifests == 0) {
        play.refreshTimer = kManifestRefreshSeconds;
        fetchManifests(true);
    }
    if (play.backgroundInstall || play.installingForPlayer || game.phase != LaunchPhase::idle ||
        !play.manifestsReady || play.pendingManifests > 0 || !isOnline()) {
        return;
    }
    const Resolution resolution = resolveSelected();
    if (resolution.release != nullptr &&
        resolution.release->version != play.failedBackgroundVersion) {
        install(*resolution.release, true);
    }
}

void LauncherApp::refreshSoon() {
    play.refreshTimer = std::min(play.refreshTimer, kRefreshAfterGameSeconds);
}

}  // namespace launcher
