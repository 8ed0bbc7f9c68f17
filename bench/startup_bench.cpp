// Start-up as a player sees it: from the exec of a new process until its first frame is on the
// display, read back from the X server, for the launcher program (offline, software renderer, a
// fresh data folder) and for a bare SDL2 program that opens a window of the same size and draws
// one frame (bare_window). Both run on the same display (Xvfb, started here unless DISPLAY is
// set), alternating, one unmeasured round each first; the medians of the rounds and their ratio
// are printed.
//
// How a frame is seen: this process watches the root window for a window being mapped, then
// reads rows of the screen across that window (XGetImage of the root, which shows the windows on
// it) until most of their pixels differ from what the screen showed there before the program
// started. Until the program presents a frame, the server shows the screen's background there.
//
// Usage: startup_bench [ROUNDS] [LAUNCHER]   (default 15 rounds, the launcher of this build;
// another launcher program, say one built before a change, can be given). Target: the launcher
// within 1.5x of the bare window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "launcher_bench.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 15;
constexpr double kGiveUpSeconds = 30;
// Rows read across the window, as fractions of its height.
constexpr double kRows[] = {0.2, 0.35, 0.5, 0.65, 0.8};
// The share of the pixels read that must differ from the background.
constexpr double kFrameShare = 0.9;

// The screen's pixels as one image (ZPixmap), read before a program starts.
struct Screen {
    XImage* image = nullptr;
    ~Screen() {
        if (image != nullptr) XDestroyImage(image);
    }
};

// True when most pixels of the rows across the window's rectangle differ from `before`.
bool frameShown(Display* display, Window root, const XWindowAttributes& window,
                const Screen& before) {
    const int screenWidth = before.image->width;
    const int screenHeight = before.image->height;
    const int x = std::max(window.x, 0);
    const int width = std::min(window.x + window.width, screenWidth) - x;
    if (width <= 0) return false;
    long differ = 0;
    long read = 0;
    for (double share : kRows) {
        const int y = window.y + static_cast<int>(share * window.height);
        if (y < 0 || y >= screenHeight) continue;
        XImage* row =
            XGetImage(display, root, x, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
        if (row == nullptr) continue;
        for (int i = 0; i < width; ++i) {
            differ += XGetPixel(row, i, 0) != XGetPixel(before.image, x + i, y) ? 1 : 0;
        }
        read += width;
        XDestroyImage(row);
    }
    return read > 0 && static_cast<double>(differ) >= kFrameShare * static_cast<double>(read);
}

// Starts `args` as a new process and returns the seconds from just before the exec until its
// first frame is on the display, or -1. The process is killed afterwards and its window gone.
double timeToFirstFrame(Display* display, const std::vector<std::string>& args) {
    const Window root = DefaultRootWindow(display);
    Screen before;
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(display, root, &rootAttributes);
    before.image = XGetImage(display, root, 0, 0, static_cast<unsigned>(rootAttributes.width),
                             static_cast<unsigned>(rootAttributes.height), AllPlanes, ZPixmap);
    if (before.image == nullptr) return -1;
    while (XPending(display) > 0) {  // what earlier rounds left
        XEvent event;
        XNextEvent(display, &event);
    }

    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;

    double seconds = -1;
    Window mapped = None;
    XWindowAttributes attributes{};
    while (std::chrono::duration<double>(Clock::now() - start).count() < kGiveUpSeconds) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // The window shown last is the one to watch: a program may take a window down
            // and show another (a renderer that needs another kind of window).
            if (event.type == MapNotify &&
                XGetWindowAttributes(display, event.xmap.window, &attributes) != 0) {
                mapped = event.xmap.window;
            } else if (event.type == UnmapNotify && event.xunmap.window == mapped) {
                mapped = None;
            }
        }
        if (mapped != None && frameShown(display, root, attributes, before)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (mapped == None) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 1);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The server takes the windows down once the client is gone: wait until none of the
    // program's is left on the screen.
    const auto gone = Clock::now();
    while (mapped != None && std::chrono::duration<double>(Clock::now() - gone).count() < 10) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type == DestroyNotify && event.xdestroywindow.window == mapped) ||
                (event.type == UnmapNotify && event.xunmap.window == mapped)) {
                mapped = None;
            }
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const std::string launcherProgram = argc > 2 ? argv[2] : LAUNCHER_PROGRAM_PATH;
    std::unique_ptr<launcher::testing::VirtualDisplay> virtualDisplay;
    if (!launcher::bench::startDisplay(virtualDisplay)) return 1;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("Cannot open the display\n", stderr);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    std::vector<double> bare;
    std::vector<double> launcherTimes;
    for (int round = -1; round < rounds; ++round) {  // round -1 fills the caches, unmeasured
        launcher::testing::TempDir data;
        const std::vector<std::string> launcherArgs = {
            launcherProgram, "--dir",      (data.path() / "data").string(),
            "--offline",     "--renderer", "software"};
        const std::vector<std::string> bareArgs = {BARE_WINDOW_PATH};
        // Alternating which goes first, so that neither always follows the other.
        double b = 0;
        double l = 0;
        if (round % 2 == 0) {
            b = timeToFirstFrame(display, bareArgs);
            l = timeToFirstFrame(display, launcherArgs);
        } else {
            l = timeToFirstFrame(display, launcherArgs);
            b = timeToFirstFrame(display, bareArgs);
        }
        if (b < 0 || l < 0) {
            std::fputs("A program showed no frame\n", stderr);
            return 1;
        }
        if (round >= 0) {
            bare.push_back(b);
            launcherTimes.push_back(l);
        }
    }
    XCloseDisplay(display);
    const auto b = launcher::bench::summarise(bare);
    const auto l = launcher::bench::summarise(launcherTimes);
    std::printf("Exec to the first frame on the display (medians of %d rounds; 90th percentile):\n",
                rounds);
    std::printf("  bare SDL2 window %.1f ms (%.1f ms)\n", b.median * 1000, b.p90 * 1000);
    std::printf("  launcher         %.1f ms (%.1f ms)\n", l.median * 1000, l.p90 * 1000);
    std::printf("  ratio %.2fx (target: at most 1.5x)\n", l.median / b.median);
    return 0;
}
