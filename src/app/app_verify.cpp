// The application's side of "Verify files" and "Repair" (the flow is file_verification.cpp): the
// check and the repair as jobs on the installs worker.
#include "app/launcher_app.h"
#include "base/files.h"
#include "release/installed_files.h"

namespace launcher {

// Resolves the edited profile's version against the installed versions alone, and gives an empty
// string when that finds none installed.
std::string LauncherApp::editedInstalledVersion() const {
    const Resolution resolved =
        resolveVersion(editor.profile.version, play.view().installed, nullptr, nullptr);
    return resolved.installed ? resolved.version : std::string();
}

void LauncherApp::verifyVersion(const std::string& version) {
    const std::shared_ptr<InstallProgress> progress = verify.checkPosted(version);
    // No progress means the check was refused: there is no version, or a check or repair is still
    // under way.
    if (!progress) return;
    workers.installs.post(
        [this, folder = versionsDir / toPath(version), version, progress]() -> Completion {
            auto report =
                std::make_shared<VerifyReport>(verifyInstalledFiles(folder, &progress->cancel));
            return [this, version, report] { verify.checkDone(version, *report); };
        });
}

void LauncherApp::repairVersion(const std::string& version) {
    const Release* release = play.findRelease(version);
    const LaunchState& game = play.view().game;
    // A game running another version doesn't stand in the way of this repair.
    const bool inUse = game.phase != LaunchPhase::idle && game.version == version;
    // While offline the release counts as not listed, even if an earlier list still has it.
    const std::shared_ptr<InstallProgress> progress =
        verify.repairPosted(version, inUse, isOnline() ? release : nullptr);
    // repairPosted refuses a null release, so the dereference below depends on this return. The
    // job takes its own copy of the release.
    if (!progress) return;
    workers.installs.post([this, client = http.get(), release = *release, folder = versionsDir,
                           progress, &log = log]() -> Completion {
        auto result =
            std::make_shared<InstallResult>(runRepairTask(*client, release, folder, progress, log));
        return [this, result] {
            verify.repairDone(*result);
            // The installed versions are scanned again after a failed or cancelled repair too.
            scanInstalledVersions();
            rebuildNews();
        };
    });
}

}  // namespace launcher
