// Manifests, installed versions and the Play decision of LauncherApp.
#include "account/game_manifest.h"
#include "app/launcher_app.h"
#include "platform/names.h"

namespace launcher {

// Each channel's manifest is fetched by its own job, and each result reaches handleManifestResult
// separately, so play has to report when they are ready to act on. The selected profile's version
// and the online state go to play, which answers with a resolution, a Play decision or a due
// background install. playSelected and updateInBackground carry those answers out through the same
// install method, told apart by its background flag.
void LauncherApp::fetchManifests(bool background) {
    if (options.offline) return;
    if (!background) play.manifestsPosted();
    const std::vector<InstalledVersion>& installed = play.view().installed;
    // Both channels send the same current version, the front entry of the installed list, or an
    // empty string when nothing is installed.
    const std::string current = installed.empty() ? std::string() : installed.front().version;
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
    connectivity.note(result.outcome.kind);
    const ManifestTaken taken = play.manifestArrived(result);
    if (taken.newsChanged) rebuildNews();
    if (taken.ready && isOnline()) {
        // The paused download can be noted only now, because resolving the selection to a release
        // needs the manifests. It is noted before unneeded partial files are removed.
        notePausedDownload();
        removeUnneededDownloads();
    }
}

bool LauncherApp::isSignedIn() const {
    const AccountTokens tokens = accountBox->read();
    // One filled field is enough: a login with an empty access token but a refresh token still
    // counts as signed in.
    return !tokens.accessToken.empty() || !tokens.refreshToken.empty() ||
           !tokens.accountId.empty() || !tokens.accountName.empty() || tokens.expiresAt != 0;
}

void LauncherApp::scanInstalledVersions() {
    // In a data folder others could change, a game program may be anyone's: none is offered.
    play.setInstalled(dataFolderUsable ? launcher::scanInstalledVersions(versionsDir)
                                       : std::vector<InstalledVersion>{});
}

Resolution LauncherApp::resolveSelected() {
    return play.resolve(profiles.currentProfile().version, isOnline());
}

void LauncherApp::playSelected() {
    const PlayDecision decision =
        play.decidePlay(profiles.currentProfile().version, isOnline(), isSignedIn());
    switch (decision.action) {
        case PlayDecision::Action::signIn:
            signIn.open(true);
            break;
        case PlayDecision::Action::install:
            install(*decision.release, false);
            break;
        case PlayDecision::Action::launch:
            launch(decision.version);
            break;
        case PlayDecision::Action::none:
            break;
    }
}

void LauncherApp::updateInBackground(float dt) {
    if (play.refreshDue(dt)) fetchManifests(true);
    const Release* due = play.backgroundInstallDue(profiles.currentProfile().version, isOnline());
    // install copies the release into its job, so the pointer has to stay valid only for this
    // call.
    if (due != nullptr) install(*due, true);
}

}  // namespace launcher
