// What the block and item registry costs at start-up. This program links the start-up object as
// the launcher does, so the registry of the compiled-in data is built before main; it prints the
// time from its first static initialiser to main, then times the loader alone over several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/asset_tables.h"
#include "data/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Initialised before every static object of default priority, the registry among them.
const Clock::time_point processStart __attribute__((init_priority(101))) = Clock::now();

constexpr int kRuns = 20;

double milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

int main() {
    const double beforeMain = milliseconds(Clock::now() - processStart);
    const launcher::Registry& built = launcher::registry();
    std::size_t records = 0;
    for (const launcher::BlockInfo& record : built.blocks)
        records += record.id.empty() ? 0 : 1;
    std::printf("registry before main: %.2f ms (%zu blocks and items from %zu data files)\n",
                beforeMain, records, launcher::dataFileTable().size());

    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        launcher::Registry registry;
        std::string problem;
        const Clock::time_point start = Clock::now();
        const bool ok = launcher::loadRegistry(launcher::dataFileTable(),
                                               launcher::compiledBlockIdNames(), registry, problem);
        runs.push_back(milliseconds(Clock::now() - start));
        if (!ok) {
            std::printf("the data did not load: %s\n", problem.c_str());
            return 1;
        }
    }
    std::sort(runs.begin(), runs.end());
    std::printf("loadRegistry over %d runs: fastest %.2f ms, median %.2f ms, slowest %.2f ms\n",
                kRuns, runs.front(), runs[runs.size() / 2], runs.back());
    return 0;
}
