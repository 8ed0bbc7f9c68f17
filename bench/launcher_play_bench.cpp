// From a press of Play on an installed version to the game process started, in the launcher's
// own time: the wall and CPU time of one playSelected() call of a headless launcher (offline, so
// nothing waits for the network), which resolves the profile, prepares the game folder, builds
// the command line and environment and spawns the sample game. Each round then waits for the
// game to end (untimed) so that every press starts from the same idle state.
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher_app.h"
#include "bench_figures.h"
#include "platform/names.h"
#include "support/temp_dir.h"

namespace {

using namespace launcher;
using Clock = std::chrono::steady_clock;
using bench::Figures;
using bench::summarise;
using bench::threadCpuMs;
namespace fs = std::filesystem;

constexpr int kRounds = 60;

}  // namespace

int main() {
    testing::TempDir dir;
    const fs::path data = dir / "data";
    // Three installed versions and a few old ones, so that resolving has something to sort.
    for (const char* version : {"1.0.0", "1.1.0", "1.2.0", "1.3-rc.1"}) {
        const fs::path folder = data / "versions" / version;
        fs::create_directories(folder);
        fs::copy_file(SAMPLE_GAME_PATH, folder / platform::gameProgramName());
    }

    LauncherOptions options;
    options.dataDir = data;
    options.offline = true;
    LauncherApp app(std::move(options), true);
    if (!app.start().ok) return 1;
    Profile& profile = app.profiles.currentProfile();
    profile.args = "--exit 0";
    profile.visibility = LauncherVisibility::keep;

    std::vector<double> wall, cpu;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        app.playSelected();
        const double cpuMs = threadCpuMs() - cpuStart;
        const double wallMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (app.play.view().game.phase != LaunchPhase::running ||
            !app.play.view().game.process.child) {
            std::fprintf(stderr, "round %d: the game did not start (%s)\n", round,
                         app.play.view().game.status.c_str());
            return 1;
        }
        // The first press pays for first-touch page faults and the dynamic loader's lookups.
        if (round > 0) {
            wall.push_back(wallMs);
            cpu.push_back(cpuMs);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (app.play.view().game.phase != LaunchPhase::idle && Clock::now() < deadline) {
            app.frame(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const Figures w = summarise(wall);
    const Figures c = summarise(cpu);
    std::printf("Play to game process started, %zu presses (target: under 20 ms)\n", wall.size());
    std::printf("  wall ms: median %.3f  p90 %.3f  worst %.3f\n", w.median, w.p90, w.worst);
    std::printf("  cpu ms:  median %.3f  p90 %.3f  worst %.3f\n", c.median, c.p90, c.worst);
    return w.p90 < 20 ? 0 : 1;
}
