// What the launcher costs while it sits open with nothing happening but the slideshow: a real
// window on a virtual display (Xvfb, started here unless DISPLAY is set), the software renderer,
// offline, a fresh data folder.
//
// Figures, each printed:
// - resident memory after start (once the first frames are drawn), and again after the first
//   13 s of the slideshow (in its first cross-fade, two pictures drawn), with its peak so far;
// - the whole process's CPU time (UI thread, workers, SDL's threads) over 10 s of wall time
//   after a settle time, with the keyboard focus, with another window holding it, wholly
//   covered by another window, and minimised (where no window manager can minimise, the window
//   is unmapped as a window manager does when it minimises; the bench says which);
// - start-up to the first drawn frame next to a bare SDL2 window that draws one frame, both on
//   the same display in the same run, alternating, medians of several rounds, and their ratio.
//
// Targets: 3 % of one core with focus, 3 % without, under 1 % covered or minimised; 32 MB
// resident; the start-up within 1.5x of the bare window. Figures only: the machine may be shared.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher_app.h"
#include "bench_figures.h"
#include "launcher_bench.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace launcher;
using bench::processCpuSeconds;
using Clock = std::chrono::steady_clock;

constexpr double kSettleSeconds = 3;
constexpr double kMeasureSeconds = 10;
constexpr int kStartRounds = 5;

LauncherOptions benchOptions(const testing::TempDir& dir) {
    LauncherOptions options;
    options.dataDir = dir / "data";
    options.offline = true;
    options.renderer = "software";
    return options;
}

// Runs the launcher's own loop for the settle time plus the measurement and returns the share
// of one core used during the measurement, in percent; frames counts the frames drawn in it.
double measureLoop(LauncherApp& app, std::uint64_t& frames) {
    std::atomic<double> used{0};
    std::atomic<double> wall{1};
    std::atomic<bool> measuring{false};
    std::thread meter([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
        measuring = true;
        const auto start = Clock::now();
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        used = processCpuSeconds() - before;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        measuring = false;
    });
    // The frame counter is read by the UI thread only: sampled when the measurement starts
    // and ends.
    std::uint64_t startFrames = 0;
    bool started = false;
    std::uint64_t endFrames = 0;
    bool ended = false;
    for (;;) {
        // One pass of the loop at a time, so the frame count can be sampled between passes.
        app.quitAfterSeconds = app.elapsedSeconds() + 0.05;
        app.closeRequestedByTimer = false;
        app.runLoop();
        app.quitRequested = false;
        if (measuring && !started) {
            startFrames = app.framePacing().framesDrawn;
            started = true;
        }
        if (started && !measuring && !ended) {
            endFrames = app.framePacing().framesDrawn;
            ended = true;
        }
        if (ended) break;
    }
    meter.join();
    frames = endFrames - startFrames;
    return 100.0 * used.load() / wall.load();
}

// Start-up of a bare SDL2 window that draws one frame with the same renderer, in seconds.
double bareWindowStart() {
    const auto start = Clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return -1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          1100, 680, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    double seconds = -1;
    if (renderer != nullptr) {
        SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return seconds;
}

// Start-up of the launcher to its first drawn frame, in seconds.
double launcherStart() {
    testing::TempDir dir;
    const auto start = Clock::now();
    LauncherApp app(benchOptions(dir));
    if (!app.start().ok) return -1;
    app.frame(0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    std::unique_ptr<testing::VirtualDisplay> display;
    if (!bench::startDisplay(display)) return 1;
    {
        testing::TempDir dir;
        LauncherApp app(benchOptions(dir));
        if (!app.start().ok) return 1;
        app.frame(0);
        app.frame(0);
        std::printf("Resident memory after start: %.1f MB (target: at most 32 MB)\n",
                    static_cast<double>(bench::processStatusKiB("VmRSS")) / 1024);
        std::uint64_t frames = 0;

        SDL_RaiseWindow(app.window);
        SDL_SetWindowInputFocus(app.window);
        const std::uint64_t partsBefore = app.gfx->framesInPart;
        const double focused = measureLoop(app, frames);
        const std::uint64_t inPart = app.gfx->framesInPart - partsBefore;
        const bool hadFocus = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        std::printf(
            "Resident memory after 13 s of the slideshow: %.1f MB (peak %.1f MB; target: at most "
            "32 MB)\n",
            static_cast<double>(bench::processStatusKiB("VmRSS")) / 1024,
            static_cast<double>(bench::processStatusKiB("VmHWM")) / 1024);
        std::printf(
            "Visible with the focus%s: %.2f %% of one core, %llu frames in %.0f s, %llu of them "
            "drawn in part (target: at most 3 %%)\n",
            hadFocus ? "" : " (the display did not give it)", focused,
            static_cast<unsigned long long>(frames), kMeasureSeconds,
            static_cast<unsigned long long>(inPart));

        // Another window of this process takes the focus.
        SDL_Window* other = SDL_CreateWindow("other", 0, 0, 200, 100, 0);
        SDL_RaiseWindow(other);
        SDL_SetWindowInputFocus(other);
        const double unfocused = measureLoop(app, frames);
        const bool lostFocus = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_INPUT_FOCUS) == 0;
        std::printf(
            "Visible without the focus%s: %.2f %% of one core, %llu frames in %.0f s "
            "(target: at most 3 %%)\n",
            lostFocus ? "" : " (it kept the focus)", unfocused,
            static_cast<unsigned long long>(frames), kMeasureSeconds);

        // A window over all of it (the display has no compositor, so X11 says it is covered).
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(app.window, &x, &y);
        SDL_GetWindowSize(app.window, &w, &h);
        SDL_Window* cover =
            SDL_CreateWindow("cover", x - 5, y - 5, w + 10, h + 10, SDL_WINDOW_BORDERLESS);
        const double covered = measureLoop(app, frames);
        std::printf(
            "Covered by another window%s: %.2f %% of one core, %llu frames in %.0f s "
            "(target: under 1 %%)\n",
            app.windowCover.covered() ? "" : " (the display did not say so)", covered,
            static_cast<unsigned long long>(frames), kMeasureSeconds);
        if (cover != nullptr) SDL_DestroyWindow(cover);

        SDL_MinimizeWindow(app.window);
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SDL_PumpEvents();
        const bool minimised = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_MINIMIZED) != 0;
        if (!minimised) SDL_HideWindow(app.window);  // no window manager: unmapped instead
        const double hidden = measureLoop(app, frames);
        std::printf(
            "Minimised%s: %.2f %% of one core, %llu frames in %.0f s "
            "(target: under 1 %%)\n",
            minimised ? "" : " (no window manager: unmapped as one does)", hidden,
            static_cast<unsigned long long>(frames), kMeasureSeconds);
        SDL_DestroyWindow(other);
        app.shutDown();
    }

    std::vector<double> bare;
    std::vector<double> launcher;
    for (int round = 0; round < kStartRounds; ++round) {
        bare.push_back(bareWindowStart());
        launcher.push_back(launcherStart());
    }
    const double b = bench::summarise(bare).median;
    const double l = bench::summarise(launcher).median;
    std::printf(
        "Start-up to the first frame (median of %d): bare SDL2 window %.1f ms, "
        "launcher %.1f ms, ratio %.2fx (target: at most 1.5x)\n",
        kStartRounds, b * 1000, l * 1000, l / b);
    return 0;
}
