// The launcher's own update: whether this copy may update itself, the periodic check, the
// install's progress and outcome, the clean-up of old launcher files and the restart request.
// Only self_update.cpp writes its state; LauncherApp posts the jobs (app_self_update.cpp) and
// hands their answers to the operations here; the screens and tests read view().
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/account_client.h"
#include "release/install_task.h"
#include "release/launcher_update.h"
#include "release/manifests.h"

namespace launcher {

class LauncherLog;

enum class SelfUpdatePhase : std::uint8_t {
    Disabled = 0,
    Idle = 1,
    Checking = 2,
    Installing = 3,
    Ready = 4,
    Failed = 5,
    CannotUpdate = 6
};

// What the self-update shows and what the application reads of it.
struct SelfUpdateView {
    std::string launcherVersion;  // launcherVersion(): a release version or "dev"
    SelfUpdatePhase phase = SelfUpdatePhase::Disabled;
    std::shared_ptr<InstallProgress> progress;  // the running or last update's
    std::filesystem::path launcherPath;         // the running program; empty when unknown
    bool restartPending = false;
    std::string newVersion;  // the newer launcher found
    std::string reason;      // why the last install failed or can't happen
    std::string updatedTo;   // the version this launcher was updated to at start; empty if none
};

class SelfUpdate {
public:
    SelfUpdate(LauncherLog& log, std::string ownVersion);

    const SelfUpdateView& view() const { return view_; }

    // Start-up: notes where the launcher runs from, settles what a previous update left (an
    // interrupted swap, old launcher files, the promise of the version it was updated to) and
    // becomes Idle, or stays Disabled for a development build or an unknown program path.
    void start();
    // This launcher was started by the update to `version` (start() checks that it is this
    // launcher's own): the card says so.
    void noteUpdatedTo(const std::string& version);

    // A check may go out (Idle, Failed or CannotUpdate).
    bool mayCheck() const;
    // The update query was posted: Checking until its answer.
    void checkPosted();
    // The query's answer: the release to install now, or none (the state and the log settled).
    std::optional<Release> checkAnswered(const ApiError& outcome, const Manifest& manifest);
    // Launcher `version` is out but this copy can't replace itself, for `reason`.
    void cannotUpdate(const std::string& version, const std::string& reason);
    // The install job of `version` is about to be posted: Installing, with a fresh progress.
    std::shared_ptr<InstallProgress> installPosted(const std::string& version);
    // The install job's outcome; `now` is the frame time the restart delay counts from.
    void installFinished(const LauncherUpdateResult& result, double now);

    // Each frame: the clean-up of old launcher files, the restart when ready and `launcherIdle`,
    // and the retry timer. True when a check is due now.
    bool frame(float dt, double now, bool launcherIdle);
    // Ends the frame loop so that the shutdown starts the new launcher.
    void askForRestart();
    // Shutdown: the running install stops.
    void cancel();

private:
    void cleanUpOldFiles();

    LauncherLog& log_;
    SelfUpdateView view_;
    float retryTimer_ = 0;     // seconds until the next check (Idle, Failed, CannotUpdate)
    double readyAt_ = 0;       // frame time when the state became Ready
    float cleanupTimer_ = 30;  // seconds until the next clean-up of old launcher files
};

}  // namespace launcher
