/*
 * Starts the game as a child process and follows it to its end, with LaunchState as the record
 * shared by all steps. The phase goes from preparing to running to idle, and a failed start goes
 * straight back to idle. startGame does not create the game folder, so prepareGameFolder has to
 * run before it where the folder may be absent. watchGame does a bounded amount of reading per
 * call and is meant to be called every frame. The returned GameStart and GameEnd tell the caller
 * what to do with the window.
 */
#include "launch/game_launch.h"

#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "launch/game_args.h"
#include "platform/names.h"

namespace launcher {

namespace {

constexpr std::size_t kReadChunk = 8192;
// A game that writes without pause could keep one frame reading for ever; the rest waits for the
// next frame. 256 chunks are 2 MiB per frame.
constexpr int kMaxChunksPerFrame = 256;

// Moves what the pipe holds now into the log.
void drainOutput(platform::ChildProcess& process, LauncherLog& log) {
    std::string chunk;
    for (int i = 0; i < kMaxChunksPerFrame; ++i) {
        chunk.clear();
        // Any result other than data ends the round, so the cap matters only while output keeps
        // coming.
        if (process.readOutput(chunk, kReadChunk) != platform::ReadResult::data) return;
        log.gameOutput(chunk);
    }
}

}  // namespace

void beginLaunch(LaunchState& state, const std::string& version) {
    state.phase = LaunchPhase::preparing;
    state.version = version;
}

std::filesystem::path gameFolderFor(const Profile& profile, const std::filesystem::path& dataDir) {
    // Profiles without a folder of their own share the data folder.
    return profile.gameDir.empty() ? dataDir : toPath(profile.gameDir);
}

void prepareGameFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // With an error code the call does not throw, and a folder that already exists is left as it
    // is.
    std::filesystem::create_directories(folder, ec);
}

// Shows and logs the same text; the idle phase ends the attempt. state.process is not touched.
void launchFailed(LaunchState& state, LauncherLog& log, const std::string& text) {
    state.status = text;
    state.phase = LaunchPhase::idle;
    log.logError(text);
}

GameStart startGame(LaunchState& state, const GameStartRequest& request, LauncherLog& log) {
    const Profile& profile = request.profile;
    std::filesystem::path program =
        request.versionsDir / toPath(request.version) / platform::gameProgramName();
    std::error_code ec;
    // An error while looking counts as absent, so it is reported as not installed too.
    if (!std::filesystem::exists(program, ec)) {
        launchFailed(state, log,
                     "Version " + request.version + " is not installed properly (no " +
                         platform::gameProgramName() + ")");
        return GameStart::notInstalled;
    }

    // With close the launcher ends and nobody would read the pipe; a game writing into it could
    // then stall or fail.
    bool capture = profile.visibility != LauncherVisibility::close;
    std::filesystem::path folder = gameFolderFor(profile, request.dataDir);

    platform::ProcessSpec spec;
    spec.args = gameArguments(toUtf8(program), profile);
    spec.workingDirectory = folder;
    spec.environment = gameEnvironment(platform::currentEnvironment(), request.certificate,
                                       request.socialToken, request.apiBase);
    spec.captureOutput = capture;
    std::string error;
    std::unique_ptr<platform::ChildProcess> process = platform::ChildProcess::start(spec, error);
    if (!process) {
        launchFailed(state, log, "Could not start the game: " + error);
        return GameStart::failed;
    }
    // Clears the last run's exit code and ended flag; with ended still set, watchGame would return
    // at once. A failed start never gets here and keeps the old record.
    state.process = GameProcess{};
    state.process.child = std::move(process);
    state.process.captureOutput = capture;

    // Appended in place: GCC 12 at -O3 takes "literal" + string for an overlapping copy.
    std::string line = "Started ";
    line += spec.args[0];
    if (spec.args.size() > 1) {
        line += ' ';
        // Quotes the arguments after the program path, so the log shows where each one begins and
        // ends.
        line += quoteArgs(std::vector<std::string>(spec.args.begin() + 1, spec.args.end()));
    }
    log.logInfo(line + " in " + toUtf8(folder));

    // Also set for close, where the child is let go below; watchGame then does nothing because it
    // finds no child.
    state.phase = LaunchPhase::running;
    state.version = request.version;
    switch (profile.visibility) {
        case LauncherVisibility::close:
            // Let go of the game without stopping it; the launcher ends after this frame.
            state.process.child.reset();
            return GameStart::quit;
        case LauncherVisibility::hide:
            // watchGame reads this to bring the window back when the game ends.
            state.hiddenWhilePlaying = true;
            return GameStart::hideWindow;
        case LauncherVisibility::keep:
            break;
    }
    return GameStart::keep;
}

GameEnd watchGame(LaunchState& state, LauncherLog& log) {
    GameEnd end;
    GameProcess& game = state.process;
    if (state.phase != LaunchPhase::running || !game.child || game.ended) return end;

    // Read while the game runs as well, since a full pipe would block its writes.
    if (game.captureOutput) drainOutput(*game.child, log);
    int exitCode = 0;
    if (!game.child->hasEnded(exitCode)) return end;
    if (game.captureOutput) {
        // Fetches what the game wrote between the first drain and its end. This must come before
        // lastGameLines below, or the crash report could miss the final output.
        drainOutput(*game.child, log);
        log.flushGameOutput();
    }
    game.exitCode = exitCode;
    game.ended = true;

    state.phase = LaunchPhase::idle;
    // The last use of the child is above; the exit code and the ended flag stay in state.process.
    game.child.reset();
    end.ended = true;

    // Quitting wins over showing: a hidden window is not brought back just before the launcher
    // ends.
    if (state.quitWhenGameEnds) {
        end.quit = true;
    } else if (state.hiddenWhilePlaying) {
        end.showWindow = true;
        state.hiddenWhilePlaying = false;
    }

    // Every code other than 0 counts as a crash, including one the game chose itself on exit.
    if (exitCode == 0) {
        log.logInfo("Brickwald closed");
    } else {
        log.logError("Brickwald crashed (exit code " + std::to_string(exitCode) + ")");
        state.crashReport.crashed = true;
        state.crashReport.exitCode = exitCode;
        state.crashReport.lastLines = log.lastGameLines();
        end.crashed = true;
    }
    return end;
}

}  // namespace launcher
