// The self-update's state and its operations (see self_update.h). The file work itself is
// release/launcher_update.
#include "app/self_update.h"

#include "base/log.h"
#include "launch/game_args.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/self_program.h"
#include "settings/build_settings.h"

namespace launcher {

namespace {

// Seconds until the next check: after a check, after a failed check or install.
constexpr float kCheckAgainSeconds = 14400;
constexpr float kRetrySeconds = 900;
// Seconds between clean-ups of old launcher files, and the pause before a restart.
constexpr float kCleanupSeconds = 30;
constexpr double kRestartDelaySeconds = 1.5;

}  // namespace

SelfUpdate::SelfUpdate(LauncherLog& log, std::string ownVersion) : log_(log) {
    view_.launcherVersion = std::move(ownVersion);
}

void SelfUpdate::start() {
    SelfUpdateView& self = view_;
    self.launcherPath = platform::ownProgramPath();
    // Started under the ".old" name that a swap cut short between its renames left it (the
    // launcher's own name is missing): the launcher takes its name back.
    if (const auto own = self.launcherPath.empty() ? std::nullopt : swappedOutOf(self.launcherPath);
        own && restoreInterruptedSwap(*own)) {
        self.launcherPath = *own;
        log_.logInfo("Put the launcher back under its name after an interrupted update");
    }
    // A development build never updates itself, so it has no old launchers or update files to
    // remove; whatever is beside it is left alone.
    bool foundOld = false;
    if (!self.launcherPath.empty() && self.launcherVersion != "dev") {
        foundOld = cleanUpOldLaunchers(self.launcherPath);
    }

    // Neither the game nor any later launcher may inherit the promise.
    const std::string promised =
        platform::environmentVariable(kLauncherUpdatedToVariable).value_or("");
    platform::removeEnvironmentVariable(kLauncherUpdatedToVariable);
    if (!promised.empty()) {
        if (promised != self.launcherVersion) {
            log_.logError("The launcher was updated to " + promised + " but says it is " +
                          self.launcherVersion + ": it won't update itself again this time");
            return;
        }
        noteUpdatedTo(promised);
    } else if (foundOld) {
        log_.logInfo("Removed the previous launcher");
    }

    if (self.launcherVersion == "dev") {
        log_.logInfo("A development build: the launcher won't update itself");
    } else if (!self.launcherPath.empty()) {
        self.phase = SelfUpdatePhase::Idle;
    } else {
        log_.logError("Can't tell where the launcher is: it won't update itself");
    }
}

void SelfUpdate::noteUpdatedTo(const std::string& version) {
    view_.updatedTo = version;
    log_.logInfo("The launcher updated itself to " + version);
}

bool SelfUpdate::mayCheck() const {
    const SelfUpdatePhase phase = view_.phase;
    return phase == SelfUpdatePhase::Idle || phase == SelfUpdatePhase::Failed ||
           phase == SelfUpdatePhase::CannotUpdate;
}

void SelfUpdate::checkPosted() {
    view_.phase = SelfUpdatePhase::Checking;
    retryTimer_ = kCheckAgainSeconds;
}

std::optional<Release> SelfUpdate::checkAnswered(const ApiError& outcome,
                                                 const Manifest& manifest) {
    SelfUpdateView& self = view_;
    self.phase = SelfUpdatePhase::Idle;
    if (outcome.kind != ApiErrorKind::Ok) {
        if (outcome.kind != ApiErrorKind::Unreachable) {
            log_.logError("The launcher update check failed: " + userMessage(outcome));
        }
        retryTimer_ = kRetrySeconds;
        return std::nullopt;
    }
    for (const std::string& problem : manifest.problems) {
        log_.logError("Skipped a launcher entry: " + problem);
    }
    const std::optional<Release> candidate = findLauncherCandidate(manifest, self.launcherVersion);
    if (!candidate) {
        log_.logInfo("The launcher is up to date (" + self.launcherVersion + ")");
        return std::nullopt;
    }
    self.newVersion = candidate->version;
    std::string reason;
    if (!canUpdateSelf(self.launcherPath, reason)) {
        cannotUpdate(candidate->version, reason);
        return std::nullopt;
    }
    return candidate;
}

void SelfUpdate::cannotUpdate(const std::string& version, const std::string& reason) {
    view_.phase = SelfUpdatePhase::CannotUpdate;
    view_.newVersion = version;
    view_.reason = reason;
    log_.logError("Launcher " + version + " is out, but this one can't update itself: " + reason +
                  ". Get it from " + builtInWebName() + "/download");
}

std::shared_ptr<InstallProgress> SelfUpdate::installPosted(const std::string& version) {
    view_.phase = SelfUpdatePhase::Installing;
    view_.newVersion = version;
    view_.progress = std::make_shared<InstallProgress>();
    log_.logInfo("Updating the launcher from " + view_.launcherVersion + " to " + version);
    return view_.progress;
}

void SelfUpdate::installFinished(const LauncherUpdateResult& result, double now) {
    SelfUpdateView& self = view_;
    if (result.success) {
        self.phase = SelfUpdatePhase::Ready;
        readyAt_ = now;
        log_.logInfo("Launcher " + result.version +
                     " is ready: it starts next time (or restart now)");
        return;
    }
    self.phase = SelfUpdatePhase::Failed;
    self.reason = self.progress && self.progress->cancel ? std::string("Cancelled") : result.error;
    retryTimer_ = kRetrySeconds;
    log_.logError("The launcher could not update itself to " + result.version + ": " + self.reason +
                  " (it stays at " + self.launcherVersion + ")");
}

void SelfUpdate::cleanUpOldFiles() {
    // A running update keeps its download, unpack folder and new file under the update prefix.
    cleanUpOldLaunchers(view_.launcherPath, view_.phase == SelfUpdatePhase::Installing);
}

bool SelfUpdate::frame(float dt, double now, bool launcherIdle) {
    if (!view_.launcherPath.empty() && view_.launcherVersion != "dev") {
        cleanupTimer_ -= dt;
        if (cleanupTimer_ <= 0) {
            cleanupTimer_ = kCleanupSeconds;
            cleanUpOldFiles();
        }
    }
    if (view_.phase == SelfUpdatePhase::Ready) {
        if (launcherIdle && now - readyAt_ > kRestartDelaySeconds) askForRestart();
        return false;
    }
    if (!mayCheck()) return false;
    retryTimer_ -= dt;
    return retryTimer_ <= 0;
}

void SelfUpdate::askForRestart() {
    log_.logInfo("Restarting into the new launcher");
    view_.restartPending = true;
}

void SelfUpdate::cancel() {
    if (view_.progress) view_.progress->cancel = true;
}

}  // namespace launcher
