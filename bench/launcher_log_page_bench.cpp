// An idle log page in the launcher's window: 20,000 lines written to the log (it keeps the last
// 4,000), then frames with nothing new. Prints how often the page's wrapped-line cache was
// rebuilt during the idle frames (it should be never) and the launcher's own time per frame:
// the wall and CPU time of laying out and batching the window (drawMainWindow and the UI's
// frame end), without the renderer's submission and presentation, which are SDL's.
#include <SDL.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_app.h"
#include "bench_figures.h"
#include "gfx/gfx.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace launcher;
using Clock = std::chrono::steady_clock;
using bench::Figures;
using bench::summarise;
using bench::threadCpuMs;

constexpr int kLines = 20000;
constexpr int kFrames = 600;

}  // namespace

int main() {
    testing::VirtualDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    testing::TempDir dir;
    LauncherOptions options;
    options.dataDir = dir / "data";
    options.offline = true;
    options.width = 1100;
    options.height = 680;
    options.guiScaleRequest = 2;
    options.renderer = "software";
    LauncherApp app(std::move(options));
    if (!app.start().ok) return 1;
    for (int i = 0; i < kLines; ++i) {
        app.log.gameOutput("output line " + std::to_string(i) +
                           " with some words after it, as a game writes them\n");
    }
    app.showPage(Page::log);
    // Settle: the first frames build the cache and glide to the end.
    for (int i = 0; i < 120; ++i)
        app.frame(1.0f / 60);
    const std::uint64_t rebuildsBefore = app.logLinesCache().rebuilds;

    std::vector<double> wall;
    std::vector<double> cpu;
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(app.window, &w, &h);
    for (int i = 0; i < kFrames; ++i) {
        app.ui.beginFrame(app.gfx->renderer, w, h, 1.0f / 60, app.input);
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        app.drawMainWindow();
        app.ui.endFrame();
        const auto t1 = Clock::now();
        const double c1 = threadCpuMs();
        app.gfx->flush();
        app.gfx->present();
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cpu.push_back(c1 - c0);
    }
    // The log page alone, drawn from the same records as the window draws it: a copy of the
    // window's wrapped lines, refreshed as the window refreshes its own (its rebuilds counted on
    // from the window's).
    LogLinesCache lines = app.logLinesCache();
    std::vector<double> pageCpu;
    for (int i = 0; i < kFrames; ++i) {
        app.ui.beginFrame(app.gfx->renderer, w, h, 1.0f / 60, app.input);
        const Rect page = contentRect(app.ui);
        LogPageView view;
        view.lines = &lines;
        view.scroll = app.nav.logScroll;
        view.followLog = app.nav.followLog;
        ScreenRequests requests;
        const double c0 = threadCpuMs();
        refreshLogLines(app.ui, page, app.log, lines);
        drawLogPage(app.ui, page, view, requests);
        pageCpu.push_back(threadCpuMs() - c0);
        app.ui.endFrame();
    }
    const Figures fp = summarise(pageCpu);
    const Figures fw = summarise(wall);
    const Figures fc = summarise(cpu);
    std::printf("log lines written %d, kept %zu, display lines %zu\n", kLines,
                app.log.logSnapshot().lines.size(), app.logLinesCache().lines.size());
    std::printf("cache rebuilds during %d idle frames: %llu\n", kFrames,
                static_cast<unsigned long long>(app.logLinesCache().rebuilds - rebuildsBefore));
    std::printf("launcher's own time per frame, wall ms: median %.3f  p90 %.3f  worst %.3f\n",
                fw.median, fw.p90, fw.worst);
    std::printf("launcher's own time per frame, CPU ms:  median %.3f  p90 %.3f  worst %.3f\n",
                fc.median, fc.p90, fc.worst);
    std::printf("the log page alone, CPU ms:              median %.3f  p90 %.3f  worst %.3f\n",
                fp.median, fp.p90, fp.worst);
    std::printf("cache rebuilds after all %d frames: %llu\n", 2 * kFrames,
                static_cast<unsigned long long>(lines.rebuilds - rebuildsBefore));
    return 0;
}
