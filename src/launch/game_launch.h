// Starting the game and watching it while it runs.
//
// LauncherApp owns one LaunchState and calls these on the UI thread:
//   - launch(version): beginLaunch, gameFolderFor + prepareGameFolder, then either post the
//     certificate job (its completion calls applyLaunchPrep, launch_prep.h) or log
//     kPlayingOfflineText and call startGame with no certificate;
//   - startGame: then act on the returned GameStart (rescan, hide the window, quit);
//   - watchGame once per frame: then act on the returned GameEnd (refresh timer, quit, show the
//     window, open the log page on a crash).
// Window, page and timer fields stay in LauncherApp; these functions only report what to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/process.h"
#include "profiles/profile_store.h"

namespace launcher {

class LauncherLog;

enum class LaunchPhase : std::uint8_t { idle = 0, waiting = 1, preparing = 2, running = 3 };

// The running game.
struct GameProcess {
    std::unique_ptr<platform::ChildProcess> child;  // empty when none is held
    bool ended = false;
    bool captureOutput = false;  // the game's output is read into the log
    std::int32_t exitCode = 0;   // valid once ended
};

// The last game that ended with a code other than 0, for the crash panel of the log page.
struct CrashReport {
    bool crashed = false;
    std::int32_t exitCode = 0;
    std::string lastLines;  // the last 12 lines of game output, each followed by "\n"
};

// The launch fields of the application object.
struct LaunchState {
    LaunchPhase phase = LaunchPhase::idle;
    std::string status;  // shown by the play bar; empty when there is nothing to say
    std::string version;
    GameProcess process;
    bool hiddenWhilePlaying = false;
    bool quitWhenGameEnds = false;
    bool friendsNeedBirthDate = false;
    CrashReport crashReport;
};

inline constexpr const char* kPlayingOfflineText =
    "Playing offline: singleplayer works, online servers will refuse to let you in";

// Starts a launch: preparing, with the version noted.
void beginLaunch(LaunchState& state, const std::string& version);

// The game's working folder: the profile's gameDir when set, else the data folder.
std::filesystem::path gameFolderFor(const Profile& profile, const std::filesystem::path& dataDir);
// Creates the folder and its missing ancestors; failures are left for the game start to meet.
void prepareGameFolder(const std::filesystem::path& folder);

// status = text, idle, and the text logged as an error.
void launchFailed(LaunchState& state, LauncherLog& log, const std::string& text);

struct GameStartRequest {
    std::filesystem::path versionsDir;
    std::filesystem::path dataDir;
    Profile profile;  // a copy of the selected profile
    std::string version;
    std::string certificate;  // for BRICKWALD_CERT, or empty
    std::string socialToken;  // for BRICKWALD_SOCIAL, or empty
    std::string apiBase;      // for BRICKWALD_API when there is a social token
};

enum class GameStart {
    failed,        // launchFailed was called
    notInstalled,  // launchFailed was called; rescan the installed versions
    keep,          // running; leave the window as it is
    hideWindow,    // running; hide the window (hiddenWhilePlaying is already set)
    quit           // started and let go; set quitRequested so that the launcher ends
};

// Starts the game with its arguments and environment (the launcher's own environment with the
// launcher-to-launcher variables dropped and the certificate, social token and API address set
// or removed), logs "Started ...", and applies the profile's visibility to the state.
GameStart startGame(LaunchState& state, const GameStartRequest& request, LauncherLog& log);

// What the frame must do after watchGame.
struct GameEnd {
    bool ended = false;       // the game ended this frame: lower the manifest refresh timer to 5 s
    bool quit = false;        // set quitRequested
    bool showWindow = false;  // show and raise the window (hiddenWhilePlaying is already cleared)
    bool crashed = false;     // switch to the log page and follow its end
};

// Once per frame: moves the available game output into the log without blocking and notices the
// end (logging "Brickwald closed" or the crash and filling the crash report).
GameEnd watchGame(LaunchState& state, LauncherLog& log);

}  // namespace launcher
