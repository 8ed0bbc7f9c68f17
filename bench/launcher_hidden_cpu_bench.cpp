// The launcher's CPU use and memory while its window is hidden during play: a real window on a
// virtual display (Xvfb, started here unless DISPLAY is set), the software renderer, a profile
// that hides the launcher, and the sample game sleeping. The whole process's CPU time (UI thread,
// workers, SDL's threads) is sampled over 10 s of wall time once the window is hidden; the target
// is under 1 % of one core. Its resident memory is read at the end of those 10 s, next to what it
// was with the window showing; the target is at most 20 MB.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/launcher_app.h"
#include "bench_figures.h"
#include "launcher_bench.h"
#include "platform/names.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace launcher;
using bench::processCpuSeconds;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kMeasureSeconds = 10;

}  // namespace

int main() {
    std::unique_ptr<testing::VirtualDisplay> display;
    if (!bench::startDisplay(display)) return 1;
    testing::TempDir dir;
    const fs::path folder = dir / "data" / "versions" / "1.2.0";
    fs::create_directories(folder);
    fs::copy_file(SAMPLE_GAME_PATH, folder / platform::gameProgramName());

    LauncherOptions options;
    options.dataDir = dir / "data";
    options.offline = true;
    options.renderer = "software";
    LauncherApp app(std::move(options));
    if (!app.start().ok) return 1;
    // A few seconds of the window showing, as a player sees it before pressing Play.
    app.quitAfterSeconds = 3;
    app.runLoop();
    app.quitRequested = false;
    app.closeRequestedByTimer = false;
    const long shownKiB = bench::processStatusKiB("VmRSS");
    Profile& profile = app.profiles.currentProfile();
    // The game outlives the measurement; the launcher then closes as its window would.
    const int gameMs = static_cast<int>((kMeasureSeconds + 3) * 1000);
    profile.args = "--sleep " + std::to_string(gameMs) + " --exit 0";
    profile.visibility = LauncherVisibility::hide;
    app.playSelected();
    if (!app.play.view().game.hiddenWhilePlaying) {
        std::fprintf(stderr, "the launcher did not hide (%s)\n",
                     app.play.view().game.status.c_str());
        return 1;
    }
    app.quitAfterSeconds = app.elapsedSeconds() + kMeasureSeconds + 5;

    // Samples from a thread that sleeps between its two readings, so it adds nothing itself.
    std::atomic<double> used{-1};
    std::atomic<double> wall{0};
    std::atomic<long> hiddenKiB{-1};
    std::thread meter([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto start = Clock::now();
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        used = processCpuSeconds() - before;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        hiddenKiB = bench::processStatusKiB("VmRSS");
    });
    app.runLoop();
    meter.join();
    app.shutDown();

    const double percent = 100.0 * used.load() / wall.load();
    std::printf(
        "Hidden during play: %.3f s of CPU over %.2f s = %.3f %% of one core "
        "(target: under 1 %%)\n",
        used.load(), wall.load(), percent);
    std::printf(
        "Resident memory hidden during play: %.1f MB, against %.1f MB with the window showing "
        "(target: at most 20 MB)\n",
        static_cast<double>(hiddenKiB.load()) / 1024, static_cast<double>(shownKiB) / 1024);
    return percent < 1 ? 0 : 1;
}
