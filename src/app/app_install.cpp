// The frame-loop side of game installs: starting them, their results, and the removal of
// versions no profile needs any more.
#include "app/launcher_app.h"
#include "release/install_flow.h"
#include "release/resumable_download.h"

namespace launcher {

// Installs run as jobs on the installs worker and come back as a completion, which
// handleInstallResult applies: it gives the outcome to play, rescans the versions folder, and may
// then prune old versions and start the game. The rescan has to come first, since pruning reads
// the installed list it refreshes. Versions are pruned against a keep list built from the
// profiles, the installed versions and the manifests, with the versions in use passed along as
// well. Partial downloads have a keep list of their own and are pruned only while installs are
// quiet.
void LauncherApp::install(const Release& release, bool background) {
    // The player's Play or Resume continues a paused download: it is paused no more.
    if (!background) clearPaused(versionsDir, release.file);
    const std::shared_ptr<InstallProgress> progress = play.installPosted(release, background);
    // The one place an install job is made.
    workers.installs.post([this, client = http.get(), release, folder = versionsDir, progress,
                           background]() -> Completion {
        auto result = std::make_shared<InstallResult>(
            runInstallTask(*client, release, folder, progress, background, log));
        return [this, result] { handleInstallResult(*result); };
    });
}

void LauncherApp::handleInstallResult(const InstallResult& result) {
    const InstallTaken taken = play.installFinished(result);
    // markPaused runs only for a paused result, because && stops at a false taken.paused. Its
    // failure is logged and nothing more, so the remaining steps still run.
    if (std::string error; taken.paused && !markPaused(versionsDir, result.release.file, error)) {
        log.logError("The pause is kept only until the launcher closes: " + error);
    }
    scanInstalledVersions();
    rebuildNews();
    if (taken.removeVersions && play.view().manifestsReady && isOnline()) {
        removeUnneededVersions();
    }
    if (taken.launch) launch(result.release.version);
}

void LauncherApp::removeUnneededVersions() {
    const PlayView& view = play.view();
    const std::set<std::string> keep =
        versionsToKeep(profiles.versionSettings(), view.installed, view.releaseManifest.get(),
                       view.snapshotManifest.get());
    const std::vector<std::string> remove =
        versionsToRemove(view.installed, keep, play.versionsInUse());
    for (const std::string& version : remove)
        removeInstalledVersion(versionsDir, version, log);
    // With nothing removed the list still matches the folder. Otherwise it is refreshed here so
    // that the partials below are judged against what is left.
    if (!remove.empty()) scanInstalledVersions();
    removeUnneededDownloads();
}

void LauncherApp::removeUnneededDownloads() {
    // A running install may be writing its partial file.
    if (!play.installsQuiet()) return;
    const PlayView& view = play.view();
    const int removed = removeUnneededPartials(
        versionsDir,
        partialsToKeep(view.installed, view.releaseManifest.get(), view.snapshotManifest.get()));
    if (removed > 0) {
        log.logInfo("Removed " + std::to_string(removed) +
                    " unfinished download(s) that no release needs any more");
    }
}

void LauncherApp::cancelPlayerDownload() {
    if (play.cancelPlayerDownload()) log.logInfo("Cancelling the download");
}

void LauncherApp::notePausedDownload() {
    const Resolution resolution = resolveSelected();
    if (resolution.release == nullptr || !dataFolderUsable) return;
    const ReleaseFile& file = resolution.release->file;
    if (!isPaused(versionsDir, file)) return;
    // The byte count comes from the partial file on disk, not from a running job.
    play.notePaused(*resolution.release,
                    static_cast<std::int64_t>(resumableBytes(versionsDir, file)));
}

}  // namespace launcher
