// brickwald-launcher: reads the command line, starts the launcher, runs its frame loop and shuts
// it down in a fixed order.
//
// For tests only, BRICKWALD_LAUNCHER_HEADLESS=SECONDS runs without SDL, a window or a renderer:
// the frames' logic runs, nothing is drawn, a show request from a second launcher is written to
// standard output as "show request", and after SECONDS the launcher closes as if its window had
// been closed.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/launcher_app.h"
#include "app/self_install.h"
#include "base/files.h"
#include "base/options.h"
#include "launch/game_args.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/program_start.h"
#include "platform/single_instance.h"

namespace {

using namespace launcher;

constexpr int kWaitForOldLauncherSeconds = 20;
constexpr const char* kHeadlessVariable = "BRICKWALD_LAUNCHER_HEADLESS";

}  // namespace

int main(int argc, char** argv) {
    SDL_SetMainReady();

    CommandLine commandLine = parseCommandLine(platform::programArguments(argc, argv));
    // The Windows program has no console of its own: what these print belongs in the one it was
    // started from.
    if (commandLine.exitNow || commandLine.options.installMode ||
        commandLine.options.uninstallMode) {
        platform::useParentConsole();
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fputs(commandLine.standardError.c_str(), stderr);
    std::fputs(commandLine.standardOutput.c_str(), stdout);
    if (commandLine.exitNow) return commandLine.exitCode;

    const std::optional<std::string> headlessSeconds =
        platform::environmentVariable(kHeadlessVariable);
    auto app =
        std::make_unique<LauncherApp>(std::move(commandLine.options), headlessSeconds.has_value());
    if (headlessSeconds) app->quitAfterSeconds = std::atof(headlessSeconds->c_str());

    if (app->options.uninstallMode) {
        app->log.setEcho(true);
        const int code = uninstallLauncher(*app, !app->options.assumeYes);
        app.reset();
        return code;
    }
    app->log.setEcho(app->options.installMode);
    if (const std::optional<int> code = selfInstall(*app)) {
        app.reset();
        return *code;
    }

    // One launcher per data folder. A launcher started by a launcher waits for the old one.
    const bool startedByLauncher =
        platform::environmentVariable(kLauncherUpdatedToVariable).has_value() ||
        platform::environmentVariable(kLauncherWaitVariable).has_value();
    platform::removeEnvironmentVariable(kLauncherWaitVariable);
    // Keyed on the folder itself: reached through a link it is still the same folder.
    const std::uint64_t key = instanceKey(resolvedFolder(app->dataDir));
    auto guard = std::make_unique<platform::SingleInstance>();
    switch (guard->tryAcquire(key, startedByLauncher ? kWaitForOldLauncherSeconds : 0)) {
        case platform::InstanceClaim::owned:
            app->adoptInstanceGuard(std::move(guard));
            break;
        case platform::InstanceClaim::unguarded:
            guard.reset();
            break;
        case platform::InstanceClaim::busy: {
            const bool asked = platform::askRunningToShow(key);
            std::fprintf(stderr, "%s\n",
                         asked ? "Brickwald Launcher is already running on this data folder: "
                                 "it was asked to show its window"
                               : "Brickwald Launcher is already running on this data folder");
            app.reset();
            return 0;
        }
    }

    const StartupStatus status = app->start();
    if (!status.ok) {
        app.reset();
        return status.exitCode;
    }
    app->runLoop();
    const int code = app->shutDown();
    app.reset();
    return code;
}
