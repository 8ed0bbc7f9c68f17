/*
 * Holds the state behind Play and decides what follows from each event: no job is posted here, the
 * operations record what was posted or answered and return what to do next. While foreground
 * manifest answers are outstanding, decidePlay only reports that it is still checking. Each
 * install announced through installPosted gets a shared progress object, which carries the cancel
 * flag and is also the identity by which installFinished tells the player's install from the
 * background one. A background download can turn into the player's install, or yield to a game and
 * be picked up again by backgroundInstallDue.
 */
#include "app/play_flow.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"

namespace launcher {

// Both counts must be zero or more: the casts to unsigned would turn a negative one into a huge
// size.
std::string sizeOfTotal(std::int64_t done, std::int64_t total) {
    return formatSize(static_cast<std::uint64_t>(done)) + " of " +
           formatSize(static_cast<std::uint64_t>(total));
}

void PlayFlow::manifestsPosted() {
    // Added rather than set, so answers still outstanding from an earlier pair stay counted.
    view_.pendingManifests += 2;
}

ManifestTaken PlayFlow::manifestArrived(const ManifestResult& result) {
    ManifestTaken taken;
    const std::string& channel = result.channel;
    // Background requests were never counted, so their answers must not lower the count.
    if (!result.background) --view_.pendingManifests;
    const ApiErrorKind kind = result.outcome.kind;
    // Being offline fails both channels alike; logging it for one of them gives a single line
    // instead of two.
    if (kind == ApiErrorKind::Unreachable && channel == "release") {
        log_.logInfo("Can't check for updates: " + result.outcome.message);
    }
    if (kind != ApiErrorKind::Ok && kind != ApiErrorKind::Unreachable) {
        log_.logError("The " + channel + " manifest failed: " + userMessage(result.outcome));
    }
    // A failed answer skips this block, so the manifest kept from an earlier answer stays in use.
    if (kind == ApiErrorKind::Ok && result.manifest) {
        const Manifest& manifest = *result.manifest;
        if (!manifest.understood) log_.logError("The " + channel + " manifest was not understood");
        for (const std::string& problem : manifest.problems) {
            log_.logError("Skipped a " + channel + " entry: " + problem);
        }
        std::shared_ptr<const Manifest>& kept =
            channel == "release" ? view_.releaseManifest : view_.snapshotManifest;
        // Copied before the slot is overwritten, to notice a new front release. With "1.4" before
        // and "1.5" after, a background refresh logs that 1.5 is out; with "1.4" both times it
        // logs nothing.
        const std::string before =
            kept && !kept->releases.empty() ? kept->releases.front().version : std::string();
        // Release pointers handed out earlier point into the manifest replaced here, so they must
        // not be kept across an answer: the old manifest goes with its last owner.
        kept = result.manifest;
        const std::string after =
            manifest.releases.empty() ? std::string() : manifest.releases.front().version;
        if (result.background) {
            if (!after.empty() && after != before) {
                log_.logInfo("Brickwald " + after + " is out (" + channel + ")");
            }
            taken.newsChanged = true;
        } else if (!after.empty()) {
            log_.logInfo("Latest " + channel + ": " + after);
        }
    }
    // Failed answers count as well: the pair goes 2, 1, 0 whatever the outcomes, so an unreachable
    // server can't hold Play back for good.
    if (!result.background && view_.pendingManifests <= 0) {
        view_.manifestsReady = true;
        taken.newsChanged = true;
        taken.ready = true;
    }
    return taken;
}

void PlayFlow::setInstalled(std::vector<InstalledVersion> installed) {
    view_.installed = std::move(installed);
}

Resolution PlayFlow::resolve(const std::string& setting, bool online) const {
    // Without usable manifests both are passed as null, which leaves only the installed versions
    // to choose from.
    const bool useManifests = view_.manifestsReady && online;
    return resolveVersion(setting, view_.installed,
                          useManifests ? view_.releaseManifest.get() : nullptr,
                          useManifests ? view_.snapshotManifest.get() : nullptr);
}

const Release* PlayFlow::findRelease(const std::string& version) const {
    const Release* found = nullptr;
    for (const Manifest* manifest : {view_.releaseManifest.get(), view_.snapshotManifest.get()}) {
        if (manifest == nullptr) continue;
        for (const Release& release : manifest->releases) {
            // The search goes on after a match, so a version listed in both channels yields the
            // snapshot manifest's entry.
            if (release.version == version) found = &release;
        }
    }
    return found;
}

PlayDecision PlayFlow::decidePlay(const std::string& wanted, bool online, bool signedIn) {
    PlayDecision decision;
    // A second press during the player's install changes nothing, not even the status line.
    if (view_.installingForPlayer) return decision;
    LaunchState& game = view_.game;
    game.status.clear();
    if (view_.pendingManifests > 0) {
        game.status = "Still checking for updates...";
        return decision;
    }
    if (online && !signedIn) {
        // Play goes on once the player has signed in; the sign-in screen says how.
        decision.action = PlayDecision::Action::signIn;
        return decision;
    }
    const Resolution resolution = resolve(wanted, online);
    if (!resolution.version.empty()) {
        // Taking over the running job avoids a second download of the same version. The action
        // stays none because there is nothing to post, and both pointers now share one progress
        // object, which installFinished relies on.
        if (resolution.release != nullptr && view_.backgroundInstall &&
            view_.backgroundVersion == resolution.version) {
            // The background download of this version becomes the player's install.
            view_.foregroundInstall = view_.backgroundInstall;
            view_.installingForPlayer = true;
            view_.playVersion = resolution.version;
            game.phase = LaunchPhase::waiting;
            game.version = resolution.version;
            return decision;
        }
        // Whatever is downloading in the background isn't what the player asked for. Only the flag
        // is raised here; backgroundInstall stays set until the job's result arrives.
        if (view_.backgroundInstall) view_.backgroundInstall->cancel = true;
        if (resolution.release != nullptr) {
            decision.action = PlayDecision::Action::install;
            decision.release = resolution.release;
        } else {
            decision.action = PlayDecision::Action::launch;
            decision.version = resolution.version;
        }
        return decision;
    }
    if (!online) {
        game.status = "Nothing installed yet: connect to the internet to install Brickwald";
    } else if (isLatestWord(wanted)) {
        game.status = "No version to install";
    } else {
        game.status = "Version " + wanted + " is not available";
    }
    log_.logError(game.status);
    return decision;
}

void PlayFlow::clearStatus() {
    view_.game.status.clear();
}

std::shared_ptr<InstallProgress> PlayFlow::installPosted(const Release& release, bool background) {
    // Shared between this state and the caller's job. The result must carry this same object back,
    // or installFinished will not recognise the install.
    auto progress = std::make_shared<InstallProgress>();
    if (background) {
        view_.backgroundInstall = progress;
        view_.backgroundVersion = release.version;
        if (yieldedVersion_ == release.version) {
            log_.logInfo("Continuing the download of Brickwald " + release.version +
                         " in the background");
        } else {
            log_.logInfo("Downloading Brickwald " + release.version + " (" + release.channel +
                         ") in the background");
        }
        yieldedVersion_.clear();
    } else {
        // Installing the paused version is how it resumes, so its note goes; a pause of another
        // version stays.
        if (view_.paused && view_.paused->version == release.version) view_.paused.reset();
        view_.installingForPlayer = true;
        view_.playVersion = release.version;
        view_.foregroundInstall = progress;
        view_.game.phase = LaunchPhase::waiting;
        view_.game.version = release.version;
        log_.logInfo("Installing Brickwald " + release.version + " (" + release.channel + ")");
    }
    return progress;
}

InstallTaken PlayFlow::installFinished(const InstallResult& result) {
    InstallTaken taken;
    const std::string& version = result.release.version;
    // Compared by object, not by version or by the background flag, so a background job the player
    // took over counts as the player's.
    const bool forPlayer = result.progress == view_.foregroundInstall && view_.installingForPlayer;
    // Not an "else" of the player's case: a job that was taken over sits in both slots and has to
    // leave both.
    if (result.progress == view_.backgroundInstall) {
        view_.backgroundInstall.reset();
        view_.backgroundVersion.clear();
    }
    // Pausing only counts if the job really ended as cancelled. When the download finishes before
    // it notices the flag, the result is handled as usual and may start the game.
    const bool paused = forPlayer && pausing_ && result.cancelled;
    if (forPlayer) {
        view_.foregroundInstall.reset();
        view_.installingForPlayer = false;
        pausing_ = false;
    }
    if (paused) {
        const InstallProgress& progress = *result.progress;
        view_.paused = PausedDownload{version, progress.done.load(), progress.total.load()};
        view_.game.phase = LaunchPhase::idle;
        log_.logInfo("Paused the download of Brickwald " + version + " at " +
                     sizeOfTotal(view_.paused->done, view_.paused->total));
        taken.paused = true;
        return taken;
    }
    // yieldedVersion_ is left set, as backgroundInstallDue needs it to continue this download
    // after the game.
    if (result.background && result.cancelled && yieldedVersion_ == version) {
        return taken;  // it stepped aside for the game, as the log said
    }
    if (!result.success) {
        // Keeps backgroundInstallDue from choosing this version again and again. One version is
        // remembered, until an install of it succeeds or another one fails.
        if (result.background) view_.failedBackgroundVersion = version;
        const std::string text = installFailureText(result);
        if (forPlayer) {
            view_.game.status = text;
            view_.game.phase = LaunchPhase::idle;
        }
        log_.logError(text);
        return taken;
    }
    if (version == view_.failedBackgroundVersion) view_.failedBackgroundVersion.clear();
    taken.removeVersions = true;
    if (forPlayer) {
        // The phase is left at waiting here; launchBegun takes it on from there.
        taken.launch = true;
    } else {
        log_.logInfo("Brickwald " + version + " is installed, ready to play");
    }
    return taken;
}

bool PlayFlow::refreshDue(float dt) {
    // The timer runs on below zero while requests are pending, so a refresh held back by them
    // comes due on the first call after the last answer.
    refreshTimer_ -= dt;
    if (refreshTimer_ > 0 || view_.pendingManifests != 0) return false;
    refreshTimer_ = kManifestRefreshSeconds;
    return true;
}

const Release* PlayFlow::backgroundInstallDue(const std::string& wanted, bool online) const {
    if (view_.backgroundInstall || view_.installingForPlayer ||
        view_.game.phase != LaunchPhase::idle || !view_.manifestsReady ||
        view_.pendingManifests > 0 || !online) {
        return nullptr;
    }
    // The download that stepped aside for the game continues, whichever profile is selected now.
    if (!yieldedVersion_.empty()) {
        // Goes ahead of the checks for failed and paused versions below. If the manifests no
        // longer list the version, the selected profile decides instead.
        if (const Release* yielded = findRelease(yieldedVersion_)) return yielded;
    }
    const Resolution resolution = resolve(wanted, online);
    // Nothing is fetched when no download is needed, when this version already failed in the
    // background, or when the player paused it: that one waits for the player.
    if (resolution.release == nullptr ||
        resolution.release->version == view_.failedBackgroundVersion ||
        (view_.paused && view_.paused->version == resolution.release->version)) {
        return nullptr;
    }
    return resolution.release;
}

void PlayFlow::refreshSoon(float seconds) {
    // Can only bring the refresh forward: with 600 seconds left and 5 asked it becomes 5, with 3
    // left it stays 3.
    refreshTimer_ = std::min(refreshTimer_, seconds);
}

std::set<std::string> PlayFlow::versionsInUse() const {
    std::set<std::string> inUse;
    const bool gameBusy = view_.game.phase != LaunchPhase::idle;
    if (gameBusy || view_.installingForPlayer) inUse.insert(view_.playVersion);
    // playVersion is written only when an install starts or is taken over, so a launch without one
    // is covered by game.version.
    if (gameBusy) inUse.insert(view_.game.version);
    if (view_.backgroundInstall) inUse.insert(view_.backgroundVersion);
    return inUse;
}

bool PlayFlow::cancelPlayerDownload() {
    if (!view_.foregroundInstall) return false;
    // The install's state is not cleared here but in installFinished, when the job's result comes
    // in.
    view_.foregroundInstall->cancel = true;
    return true;
}

bool PlayFlow::pausePlayerDownload() {
    // An install already cancelled can't be turned into a pause, and past the downloading phase
    // there is no download left to stop.
    if (!view_.playerInstallRuns() || view_.foregroundInstall->cancel.load() ||
        view_.foregroundInstall->phase.load() != InstallPhase::downloading) {
        return false;
    }
    pausing_ = true;
    view_.foregroundInstall->cancel = true;
    log_.logInfo("Pausing the download of Brickwald " + view_.playVersion);
    return true;
}

void PlayFlow::notePaused(const Release& release, std::int64_t done) {
    // No job has run for this download yet, so the total comes from the release entry instead of a
    // progress object.
    view_.paused =
        PausedDownload{release.version, done, static_cast<std::int64_t>(release.file.size)};
    log_.logInfo("The download of Brickwald " + release.version + " is paused at " +
                 sizeOfTotal(view_.paused->done, view_.paused->total) + ": Resume continues it");
}

void PlayFlow::cancelBackgroundDownload() {
    if (view_.backgroundInstall) view_.backgroundInstall->cancel = true;
}

void PlayFlow::cancelAll() {
    if (view_.playerInstallRuns()) view_.foregroundInstall->cancel = true;
    cancelBackgroundDownload();
}

void PlayFlow::launchBegun(const std::string& version) {
    beginLaunch(view_.game, version);
    // A download that is only unpacking now finishes: stopping it would throw the file away.
    if (view_.backgroundInstall &&
        view_.backgroundInstall->phase.load() == InstallPhase::downloading) {
        // Noted down because installFinished empties backgroundVersion, and so that it can tell
        // this cancellation from others.
        yieldedVersion_ = view_.backgroundVersion;
        view_.backgroundInstall->cancel = true;
        log_.logInfo("Paused the download of Brickwald " + yieldedVersion_ +
                     " while the game runs; it continues when the game ends");
    }
}

bool PlayFlow::prepWanted(const LaunchPrep& prep) const {
    // Only the launch that posted the job is finished; a start given up meanwhile stays so.
    return view_.game.phase == LaunchPhase::preparing && view_.game.version == prep.version;
}

PrepDecision PlayFlow::prepArrived(const LaunchPrep& prep, std::int64_t now,
                                   std::string_view webSite) {
    return applyLaunchPrep(view_.game, prep, log_, now, webSite);
}

GameStart PlayFlow::startGame(const GameStartRequest& request) {
    // The qualifier is needed: the member of the same name hides the free function.
    return launcher::startGame(view_.game, request, log_);
}

GameEnd PlayFlow::watchGame() {
    const GameEnd end = launcher::watchGame(view_.game, log_);
    // Shortens the wait for the next manifest refresh, which may have been minutes away when the
    // game ended.
    if (end.ended) refreshSoon();
    return end;
}

void PlayFlow::closedWhileGameRuns() {
    view_.game.hiddenWhilePlaying = true;
    view_.game.quitWhenGameEnds = true;
}

void PlayFlow::forgetFriendsNotice() {
    view_.game.friendsNeedBirthDate = false;
}

void PlayFlow::dismissCrash() {
    view_.game.crashReport.crashed = false;
}

void PlayFlow::releaseGame() {
    view_.game.process.child.reset();
}

}  // namespace launcher
