// Play: the manifests and the installed versions, the installs (the player's and the background
// one), the Play decision, and the game's start and watch. Only play_flow.cpp writes this state;
// LauncherApp posts the jobs (app_manifests.cpp, app_install.cpp, app_launch.cpp), hands their
// answers to the operations here and acts on what they return (a job to post, the window to hide
// or show); the screens and tests read view().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/game_manifest.h"
#include "launch/game_launch.h"
#include "launch/launch_prep.h"
#include "release/install_task.h"
#include "release/manifests.h"

namespace launcher {

class LauncherLog;

// Seconds between background manifest refreshes, and after the game has ended.
inline constexpr float kManifestRefreshSeconds = 600;
inline constexpr float kRefreshAfterGameSeconds = 5;

// A download the player paused: it keeps its partial file and waits for Play ("Resume").
struct PausedDownload {
    std::string version;
    std::int64_t done = 0;   // bytes kept
    std::int64_t total = 0;  // the build file's size
};

struct PlayView {
    std::vector<InstalledVersion> installed;  // newest first
    std::shared_ptr<const Manifest> releaseManifest;
    std::shared_ptr<const Manifest> snapshotManifest;
    int pendingManifests = 0;  // foreground manifest requests still running
    bool manifestsReady = false;

    std::shared_ptr<InstallProgress> backgroundInstall;
    std::string backgroundVersion;
    std::string failedBackgroundVersion;  // the last background download that failed
    std::shared_ptr<InstallProgress> foregroundInstall;
    bool installingForPlayer = false;
    std::string playVersion;  // the version of the player's current Play
    // The player's paused download; no background download continues it.
    std::optional<PausedDownload> paused;

    // The game: its phase, status line and version, the process, the window's visibility while
    // it runs and the crash report.
    LaunchState game;

    // The game has been started and has not ended yet.
    bool gameRuns() const { return game.process.child && !game.process.ended; }
    // The player's own install is running (its cancel flag may be raised already).
    bool playerInstallRuns() const { return foregroundInstall && installingForPlayer; }
};

// What a press of Play leads to.
struct PlayDecision {
    enum class Action { none, signIn, install, launch };
    Action action = Action::none;
    const Release* release = nullptr;  // install: the release to install (in the manifests)
    std::string version;               // launch: the installed version
};

// What a manifest's answer changed.
struct ManifestTaken {
    bool newsChanged = false;  // the news list depends on what changed
    bool ready = false;        // the last foreground answer: the manifests may be used now
};

// What an install's result asks of the application.
struct InstallTaken {
    bool launch = false;          // the player's install succeeded: start the game
    bool removeVersions = false;  // an install succeeded: versions no one needs may go
    bool paused = false;          // the player paused it: mark its partial file as paused
};

// "12.3 MB of 48.0 MB": the bytes of a download so far, of its whole size.
std::string sizeOfTotal(std::int64_t done, std::int64_t total);

class PlayFlow {
public:
    explicit PlayFlow(LauncherLog& log) : log_(log) {}

    const PlayView& view() const { return view_; }

    // --- Manifests and installed versions ---
    // The two foreground manifest requests were posted.
    void manifestsPosted();
    // A manifest request's answer: kept, logged, and whether the news and the manifests' use
    // change.
    ManifestTaken manifestArrived(const ManifestResult& result);
    void setInstalled(std::vector<InstalledVersion> installed);
    // `setting` (a profile's version) resolved, with the manifests once they are ready and only
    // while online.
    Resolution resolve(const std::string& setting, bool online) const;
    // The release of `version` in either manifest, or null.
    const Release* findRelease(const std::string& version) const;

    // --- Play ---
    // The player pressed Play for a profile wanting `wanted`. The background download of the
    // version becomes the player's install here; otherwise the answer says what to post.
    PlayDecision decidePlay(const std::string& wanted, bool online, bool signedIn);
    // The status line under Play is cleared (a new Play, another profile).
    void clearStatus();

    // --- Installs ---
    // The install job of `release` is to be posted: its progress.
    std::shared_ptr<InstallProgress> installPosted(const Release& release, bool background);
    InstallTaken installFinished(const InstallResult& result);
    // Each frame when not offline: true when the periodic manifest refresh is due now.
    bool refreshDue(float dt);
    // The release the background download should fetch now, or null.
    const Release* backgroundInstallDue(const std::string& wanted, bool online) const;
    // The next manifest refresh comes within `seconds` (after the game ended: soon).
    void refreshSoon(float seconds = kRefreshAfterGameSeconds);
    float secondsUntilRefresh() const { return refreshTimer_; }
    // Versions a running game or install uses.
    std::set<std::string> versionsInUse() const;
    // No install is running that may be writing a partial file.
    bool installsQuiet() const { return !view_.foregroundInstall && !view_.backgroundInstall; }
    // The player's click on the download: raises its cancel flag (false when there is none).
    bool cancelPlayerDownload();
    // The player's Pause: the download stops and keeps what arrived (false when no download of
    // the player's is running). Its result makes it paused.
    bool pausePlayerDownload();
    // Start-up found `release`'s download paused by the player, with `done` bytes kept.
    void notePaused(const Release& release, std::int64_t done);
    // The background download stops (its job ends as cancelled).
    void cancelBackgroundDownload();
    // Shutdown: every running install stops.
    void cancelAll();

    // --- The game ---
    // A launch of `version` begins: preparing. A background download steps aside for the game
    // (it continues once the game has ended).
    void launchBegun(const std::string& version);
    // Whether the certificate job's answer belongs to the launch still preparing.
    bool prepWanted(const LaunchPrep& prep) const;
    // The certificate job's answer: logged, and for the failures the phase and status set.
    PrepDecision prepArrived(const LaunchPrep& prep, std::int64_t now, std::string_view webSite);
    // Starts the game (see startGame in game_launch.h).
    GameStart startGame(const GameStartRequest& request);
    // Once per frame: the game's output into the log, and its end noticed.
    GameEnd watchGame();
    // The window was closed while the game runs: it hides, and the launcher ends with the game.
    void closedWhileGameRuns();
    // The sign-in changed: the friends notice waits for the next certificate.
    void forgetFriendsNotice();
    void dismissCrash();
    // Shutdown: the game is let go (it keeps running).
    void releaseGame();

private:
    LauncherLog& log_;
    PlayView view_;
    float refreshTimer_ = kManifestRefreshSeconds;  // seconds until the background refresh
    bool pausing_ = false;                          // the player's download was stopped by Pause
    std::string yieldedVersion_;                    // the background download stopped for the game
};

}  // namespace launcher
