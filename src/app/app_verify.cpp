// "Verify files" and "Repair": the check of an installed version against the list of files its
// install recorded, and its repair through the normal verified install.
#include <algorithm>

#include "app/launcher_app.h"
#include "base/files.h"
#include "release/installed_files.h"

namespace launcher {

namespace {

// At most this many paths of each kind go to the log; the rest are counted.
constexpr std::size_t kListedPaths = 100;

void logPaths(LauncherLog& log, const char* kind, const std::vector<std::string>& paths) {
    const std::size_t shown = std::min(paths.size(), kListedPaths);
    for (std::size_t i = 0; i < shown; ++i) log.logError(std::string("  ") + kind + ": " + paths[i]);
    if (paths.size() > shown) {
        log.logError("  ... and " + std::to_string(paths.size() - shown) + " more " + kind);
    }
}

}  // namespace

std::string LauncherApp::editedInstalledVersion() const {
    const Resolution resolved = resolveVersion(editor.profile.version, play.installed, nullptr,
                                               nullptr);
    return resolved.installed ? resolved.version : std::string();
}

void LauncherApp::verifyVersion(const std::string& version) {
    if (verify.busy || version.empty()) return;
    verify = VerifyFiles{};
    verify.version = version;
    verify.busy = true;
    verify.status = "Checking the files of " + version + "...";
    verify.progress = std::make_shared<InstallProgress>();
    log.logInfo("Verifying the files of Brickwald " + version);
    workers.installs.post([this, folder = versionsDir / toPath(version), version,
                           progress = verify.progress]() -> Completion {
        auto report = std::make_shared<VerifyReport>(
            verifyInstalledFiles(folder, &progress->cancel));
        return [this, version, report] {
            verify.busy = false;
            verify.progress.reset();
            if (verify.version != version) return;
            const VerifyReport& r = *report;
            verify.statusIsError = !r.clean();
            verify.canRepair = !r.clean() && r.error.empty();
            if (r.list == FileListState::missing) {
                verify.status = version + " was installed without a list of its files";
                log.logError("Brickwald " + version +
                             " was installed before the launcher kept a list of its files: it "
                             "cannot be checked. Repair installs it again with one.");
            } else if (r.list == FileListState::damaged) {
                verify.status = "The list of files of " + version + " is damaged";
                log.logError("The list of files of Brickwald " + version +
                             " is damaged: it cannot be checked. Repair installs it again.");
            } else if (!r.error.empty()) {
                verify.status = "Could not check " + version + ": " + r.error;
                log.logError("Could not check the files of Brickwald " + version + ": " + r.error);
            } else if (r.clean()) {
                verify.status = "All files of " + version + " are as installed";
                log.logInfo("The files of Brickwald " + version + " are as installed");
            } else {
                verify.status = std::to_string(r.missing.size() + r.changed.size() +
                                               r.added.size()) +
                                " files differ: see the log";
                log.logError("The files of Brickwald " + version + " differ from the install: " +
                             std::to_string(r.missing.size()) + " missing, " +
                             std::to_string(r.changed.size()) + " changed, " +
                             std::to_string(r.added.size()) + " added");
                logPaths(log, "missing", r.missing);
                logPaths(log, "changed", r.changed);
                logPaths(log, "added", r.added);
            }
        };
    });
}

void LauncherApp::repairVersion(const std::string& version) {
    if (verify.busy || version.empty()) return;
    verify.version = version;
    verify.statusIsError = true;
    // A running game has the version's files open.
    if (game.launchState != LaunchPhase::idle && game.launchVersion == version) {
        verify.status = "Close the game before repairing " + version;
        return;
    }
    const Release* release = nullptr;
    for (const Manifest* manifest : {play.releaseManifest.get(), play.snapshotManifest.get()}) {
        if (manifest == nullptr) continue;
        for (const Release& r : manifest->releases) {
            if (r.version == version) release = &r;
        }
    }
    if (release == nullptr || !isOnline()) {
        verify.status = "Cannot repair " + version + " now: it is not in the list of releases";
        log.logError("Cannot repair Brickwald " + version +
                     ": the account service does not list it (offline?)");
        return;
    }
    verify.busy = true;
    verify.canRepair = false;
    verify.statusIsError = false;
    verify.status = "Repairing " + version + "...";
    verify.progress = std::make_shared<InstallProgress>();
    log.logInfo("Repairing Brickwald " + version + " (" + release->channel + ")");
    workers.installs.post([this, client = http.get(), release = *release, folder = versionsDir,
                           progress = verify.progress]() -> Completion {
        auto result = std::make_shared<InstallResult>(
            runRepairTask(*client, release, folder, progress, log));
        return [this, result] {
            verify.busy = false;
            verify.progress.reset();
            scanInstalledVersions();
            rebuildNews();
            const std::string& v = result->release.version;
            if (result->success) {
                verify.status = "Repaired " + v;
                verify.statusIsError = false;
                log.logInfo("Repaired Brickwald " + v);
                return;
            }
            verify.canRepair = true;
            verify.statusIsError = true;
            verify.status = result->cancelled ? "Repair cancelled"
                            : result->noSpace ? result->error
                                              : "Could not repair " + v + ": " + result->error;
            log.logError(verify.status);
        };
    });
}

}  // namespace launcher
