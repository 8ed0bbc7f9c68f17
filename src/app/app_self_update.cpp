// The launcher's own update as the application runs it (the `SelfUpdate` record): the start-up
// step, the periodic check, the install job, the clean-up of old launcher files and the restart
// into the new launcher. The file work itself is release/launcher_update.
#include <system_error>

#include "account/account_client.h"
#include "app/launcher_app.h"
#include "base/files.h"
#include "launch/game_args.h"
#include "net/http.h"
#include "platform/environment.h"
#include "platform/names.h"
#include "platform/process.h"
#include "platform/self_program.h"
#include "release/launcher_update.h"
#include "settings/build_settings.h"

namespace launcher {

namespace {

// Seconds until the next check: after a check, after a failed check or install.
constexpr float kCheckAgainSeconds = 14400;
constexpr float kRetrySeconds = 900;
// Seconds between clean-ups of old launcher files, and the pause before a restart.
constexpr float kCleanupSeconds = 30;
constexpr double kRestartDelaySeconds = 1.5;

// What the update query hands back to the frame loop.
struct LauncherCheckResult {
    ApiError outcome;
    Manifest manifest;
};

}  // namespace

void LauncherApp::initSelfUpdate() {
    SelfUpdate& self = selfUpdate;
    self.launcherPath = platform::ownProgramPath();
    // Started under the ".old" name that a swap cut short between its renames left it (the
    // launcher's own name is missing): the launcher takes its name back.
    if (const auto own = self.launcherPath.empty() ? std::nullopt : swappedOutOf(self.launcherPath);
        own && restoreInterruptedSwap(*own)) {
        self.launcherPath = *own;
        log.logInfo("Put the launcher back under its name after an interrupted update");
    }
    // A development build never updates itself, so it has no old launchers or update files to
    // remove; whatever is beside it is left alone.
    bool foundOld = false;
    if (!self.launcherPath.empty() && self.launcherVersion != "dev") {
        foundOld = launcher::cleanUpOldLaunchers(self.launcherPath);
    }

    // Neither the game nor any later launcher may inherit the promise.
    const std::string promised =
        platform::environmentVariable(kLauncherUpdatedToVariable).value_or("");
    platform::removeEnvironmentVariable(kLauncherUpdatedToVariable);
    if (!promised.empty()) {
        if (promised != self.launcherVersion) {
            log.logError("The launcher was updated to " + promised + " but says it is " +
                         self.launcherVersion + ": it won't update itself again this time");
            return;
        }
        self.updatedTo = promised;
        log.logInfo("The launcher updated itself to " + promised);
    } else if (foundOld) {
        log.logInfo("Removed the previous launcher");
    }

    if (self.launcherVersion == "dev") {
        log.logInfo("A development build: the launcher won't update itself");
    } else if (!self.launcherPath.empty()) {
        self.state = SelfUpdateState::Idle;
    } else {
        log.logError("Can't tell where the launcher is: it won't update itself");
    }
}

void LauncherApp::checkSelfUpdate() {
    SelfUpdate& self = selfUpdate;
    if (options.offline) return;
    if (self.state != SelfUpdateState::Idle && self.state != SelfUpdateState::Failed &&
        self.state != SelfUpdateState::CannotUpdate) {
        return;
    }
    self.state = SelfUpdateState::Checking;
    self.retryTimer = kCheckAgainSeconds;
    workers.general.post([client = accountClient.get(), keys = trustedKeys,
                          version = self.launcherVersion, this]() -> Completion {
        auto result = std::make_shared<LauncherCheckResult>();
        std::string body;
        result->outcome = client->getUpdate("launcher", platform::releasePlatformName(), "release",
                                            version, body);
        if (result->outcome.kind == ApiErrorKind::Ok) {
            result->manifest =
                parseManifest(body, "launcher", platform::releasePlatformName(), "release", keys);
        }
        return [this, result] { handleSelfUpdateCheck(result->outcome, result->manifest); };
    });
}

void LauncherApp::handleSelfUpdateCheck(const ApiError& outcome, const Manifest& manifest) {
    SelfUpdate& self = selfUpdate;
    self.state = SelfUpdateState::Idle;
    if (outcome.kind != ApiErrorKind::Ok) {
        if (outcome.kind != ApiErrorKind::Unreachable) {
            log.logError("The launcher update check failed: " + userMessage(outcome));
        }
        self.retryTimer = kRetrySeconds;
        return;
    }
    for (const std::string& problem : manifest.problems) {
        log.logError("Skipped a launcher entry: " + problem);
    }
    const std::optional<Release> candidate = findLauncherCandidate(manifest, self.launcherVersion);
    if (!candidate) {
        log.logInfo("The launcher is up to date (" + self.launcherVersion + ")");
        return;
    }
    self.newVersion = candidate->version;
    std::string reason;
    if (!canUpdateSelf(self.launcherPath, reason)) {
        self.state = SelfUpdateState::CannotUpdate;
        self.reason = reason;
        log.logError("Launcher " + candidate->version + " is out, but this one can't update itself: " +
                     reason + ". Get it from " + builtInWebName() + "/download");
        return;
    }
    installSelf(*candidate);
}

void LauncherApp::installSelf(const Release& release) {
    SelfUpdate& self = selfUpdate;
    self.state = SelfUpdateState::Installing;
    self.newVersion = release.version;
    self.progress = std::make_shared<InstallProgress>();
    log.logInfo("Updating the launcher from " + self.launcherVersion + " to " + release.version);
    workers.installs.post([client = http.get(), release, path = self.launcherPath,
                           progress = self.progress, this]() -> Completion {
        auto result = std::make_shared<LauncherUpdateResult>(
            runLauncherUpdateTask(*client, release, path, progress, log));
        return [this, result, progress] {
            SelfUpdate& self = selfUpdate;
            if (result->success) {
                self.state = SelfUpdateState::Ready;
                self.readyAt = elapsed;
                log.logInfo("Launcher " + result->version +
                            " is ready: it starts next time (or restart now)");
                return;
            }
            self.state = SelfUpdateState::Failed;
            self.reason = progress->cancel ? std::string("Cancelled") : result->error;
            self.retryTimer = kRetrySeconds;
            log.logError("The launcher could not update itself to " + result->version + ": " +
                         self.reason + " (it stays at " + self.launcherVersion + ")");
        };
    });
}

void LauncherApp::cleanUpOldLaunchers() {
    // A running update keeps its download, unpack folder and new file under the update prefix.
    const bool updating = selfUpdate.state == SelfUpdateState::Installing;
    launcher::cleanUpOldLaunchers(selfUpdate.launcherPath, updating);
}

void LauncherApp::updateSelfInFrame(float dt) {
    SelfUpdate& self = selfUpdate;
    if (!self.launcherPath.empty() && self.launcherVersion != "dev") {
        self.cleanupTimer -= dt;
        if (self.cleanupTimer <= 0) {
            self.cleanupTimer = kCleanupSeconds;
            cleanUpOldLaunchers();
        }
    }
    if (self.state == SelfUpdateState::Ready) {
        if (isLauncherIdle() && elapsed - self.readyAt > kRestartDelaySeconds) askForRestart();
    } else if (self.state == SelfUpdateState::Idle || self.state == SelfUpdateState::Failed ||
               self.state == SelfUpdateState::CannotUpdate) {
        self.retryTimer -= dt;
        if (self.retryTimer <= 0) checkSelfUpdate();
    }
}

void LauncherApp::askForRestart() {
    log.logInfo("Restarting into the new launcher");
    selfUpdate.restartPending = true;
}

bool LauncherApp::restartLauncher() {
    SelfUpdate& self = selfUpdate;
    log.logInfo("Starting launcher " + self.newVersion);
    log.closeLog();
    // Arguments as the launcher received them; the environment a copy with the promise added.
    std::vector<std::string> environment = platform::currentEnvironment();
    const std::string prefix = std::string(kLauncherUpdatedToVariable) + "=";
    std::erase_if(environment,
                  [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    environment.push_back(prefix + self.newVersion);
    std::string error;
    if (platform::startDetached(self.launcherPath, options.arguments, environment, {}, error)) {
        return true;
    }
    if (dataFolderUsable) log.openLog(dataDir / kLogFileName, true);
    log.logError("Could not start the new launcher: " + error + " (it starts next time)");
    return false;
}

}  // namespace launcher
