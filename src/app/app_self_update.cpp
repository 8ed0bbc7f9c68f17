// The application's side of the launcher's own update (the flow itself is self_update.cpp): the
// update query and the install as jobs, and the restart into the new launcher.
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

// What the update query hands back to the frame loop.
struct LauncherCheckResult {
    ApiError outcome;
    Manifest manifest;
};

}  // namespace

// Asks the account service for a newer launcher. The query runs on the general worker, and the
// completion it returns hands the answer to selfUpdate and starts the install if there is a
// candidate. The running version is captured when the job is posted, so the worker doesn't read
// selfUpdate.
void LauncherApp::checkSelfUpdate() {
    if (options.offline || !selfUpdate.mayCheck()) return;
    selfUpdate.checkPosted();
    workers.general.post([client = accountClient.get(), keys = trustedKeys,
                          version = selfUpdate.view().launcherVersion, this]() -> Completion {
        auto result = std::make_shared<LauncherCheckResult>();
        std::string body;
        result->outcome = client->getUpdate("launcher", platform::releasePlatformName(), "release",
                                            version, body);
        // Without an Ok answer there is no body to parse: the manifest stays empty, and
        // checkAnswered gets the outcome along with it.
        if (result->outcome.kind == ApiErrorKind::Ok) {
            result->manifest =
                parseManifest(body, "launcher", platform::releasePlatformName(), "release", keys);
        }
        return [this, result] {
            const std::optional<Release> candidate =
                selfUpdate.checkAnswered(result->outcome, result->manifest);
            if (candidate) installSelf(*candidate);
        };
    });
}

void LauncherApp::installSelf(const Release& release) {
    // The same progress object is shared by selfUpdate and the job, so it lives until both have
    // let go of it.
    const std::shared_ptr<InstallProgress> progress = selfUpdate.installPosted(release.version);
    workers.installs.post([client = http.get(), release, path = selfUpdate.view().launcherPath,
                           progress, &log = log, this]() -> Completion {
        auto result = std::make_shared<LauncherUpdateResult>(
            runLauncherUpdateTask(*client, release, path, progress, log));
        return [this, result] { selfUpdate.installFinished(*result, elapsed); };
    });
}

void LauncherApp::updateSelfInFrame(float dt) {
    // selfUpdate.frame decides when a check is due; whether the launcher is idle is passed in on
    // every frame.
    if (selfUpdate.frame(dt, elapsed, isLauncherIdle())) checkSelfUpdate();
}

bool LauncherApp::restartLauncher() {
    const SelfUpdateView& self = selfUpdate.view();
    log.logInfo("Starting launcher " + self.newVersion);
    // The line above has to be written before the log closes. From here to the end of a successful
    // start nothing may be logged.
    log.closeLog();
    // Arguments as the launcher received them; the environment a copy with the promise added.
    std::vector<std::string> environment = platform::currentEnvironment();
    const std::string prefix = std::string(kLauncherUpdatedToVariable) + "=";
    // The "=" belongs to the prefix, so for a variable X the entry "X=1.0" goes and "XY=1.0"
    // stays. Removing old entries first leaves exactly one, even when this launcher was itself
    // started after an update.
    std::erase_if(environment,
                  [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    environment.push_back(prefix + self.newVersion);
    std::string error;
    if (platform::startDetached(self.launcherPath, options.arguments, environment, {}, error)) {
        return true;
    }
    // This launcher keeps running after a failed start, so its log is opened again before the
    // error is written.
    if (dataFolderUsable) log.openLog(dataDir / kLogFileName, true);
    log.logError("Could not start the new launcher: " + error + " (it starts next time)");
    return false;
}

}  // namespace launcher
