// The frame loop and event translation; app_screens.cpp draws the window's contents.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/launcher_app.h"
#include "gfx/gfx.h"
#include "platform/free_memory.h"
#include "platform/single_instance.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Headless runs have no presentation to pace the loop; this keeps them from spinning.
constexpr auto kHeadlessFrame = std::chrono::milliseconds(10);
constexpr int kHiddenWaitMs = 100;
// The longest wait for an event while the window shows: frame times stay under the timers' cap
// (kMaxFrameSeconds), so `elapsed` keeps up with the clock and the slideshow with it.
constexpr int kIdleWaitMs = 90;
// While a job runs, its completion is picked up within this.
constexpr int kBusyWaitMs = 15;
// Seconds between the slideshow's steps when nothing else moves. Its pan moves a few pixels a
// second, so with the keyboard focus a step is under a pixel; a cross-fade steps faster (24 a
// second: its alpha moves at most about 6 of 255 a step). Without the focus the player looks
// elsewhere: the pan steps once a second.
constexpr double kStepFocused = 1.0 / 8;
constexpr double kFadeStepFocused = 1.0 / 24;
constexpr double kStepUnfocused = 1.0;
constexpr double kFadeStepUnfocused = 1.0 / 8;
// Without the focus, what changes by itself (the logo's sweep) steps at most this often.
constexpr double kChangeStepUnfocused = 1.0 / 10;
// How long the pads' help stays in the play bar after a pad's first use.
constexpr double kPadHelpSeconds = 8;

float pixelDensity(SDL_Window* window) {
    int windowW = 0, windowH = 0, pixelW = 0, pixelH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GetWindowSizeInPixels(window, &pixelW, &pixelH);
    if (windowW <= 0 || pixelW <= 0) return 1;
    return static_cast<float>(pixelW) / static_cast<float>(windowW);
}

bool isTyping(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
}

bool isAction(const SDL_Event& event) {
    return isTyping(event) || event.type == SDL_MOUSEBUTTONDOWN ||
           event.type == SDL_CONTROLLERBUTTONDOWN;
}

}  // namespace

// The frame's input holds one press of the button, one key press of each kind and the text typed
// in order, and the toolkit sees the pointer where it is at the frame. Two actions in one frame
// (two Backspaces, a letter then Backspace, Escape then a click, two clicks) would lose one, swap
// their order or move a click to the pointer's later place. On a slow frame, a press, key or text
// that meets an action already taken this frame waits in SDL's queue for the next frame, and so
// does a pointer move after this frame's press; everything else is taken at once.
void LauncherApp::takeEventsForThisFrame() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        const bool actedThisFrame = input.mousePressed || input.keys != 0 || !input.text.empty() ||
                                    input.pad != 0 || appKeys.tabPressed || appKeys.escapePressed;
        if (isAction(event) && actedThisFrame) break;
        if (event.type == SDL_MOUSEMOTION && input.mousePressed) break;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        handleEvent(event);
    }
}

int requestedGuiScale(int guiOption, int widthPx, int heightPx) {
    if (guiOption > 0) return guiOption;
    const int f = std::min(heightPx / 300, widthPx / 480);
    return f < 2 ? 1 : f;
}

bool LauncherApp::windowUnseen() const {
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 || windowCover.covered();
}

bool LauncherApp::drawDue() {
    if (windowUnseen()) return false;
    // The player's download moves the Play button's bar with every byte.
    bool due = pacing.redraw || ui.animating || play.view().foregroundInstall != nullptr ||
               elapsed >= pacing.nextStepAt;
    WatchedView now{playLabel(), playStatus(), updateCardView()};
    now.logGeneration = nav.page == Page::log ? log.generation() : 0;
    now.crashed = play.view().game.crashReport.crashed;
    now.online = isOnline();
    if (!(now == pacing.shown)) {
        pacing.shown = std::move(now);
        due = true;
    }
    return due;
}

int LauncherApp::idleWaitMs() {
    if (play.view().game.hiddenWhilePlaying) return kHiddenWaitMs;
    if (!pacing.onDemand) return 0;
    if (windowUnseen()) return kHiddenWaitMs;
    if (pacing.redraw || ui.animating || play.view().foregroundInstall) return 0;
    const double untilStep = std::max(0.0, pacing.nextStepAt - elapsed);
    int wait = std::min(kIdleWaitMs, static_cast<int>(std::ceil(untilStep * 1000)));
    if (workers.general.busy() || workers.installs.busy() || workers.signIn.busy()) {
        wait = std::min(wait, kBusyWaitMs);
    }
    return wait;
}

void LauncherApp::takeInput(int waitMs) {
    SDL_Event event;
    const bool got =
        waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) != 0 : SDL_PollEvent(&event) != 0;
    if (got) {
        handleEvent(event);
        takeEventsForThisFrame();
    }
}

void LauncherApp::runLoop() {
    auto last = std::chrono::steady_clock::now();
    pacing.onDemand = !headless && window != nullptr;
    while (!quitRequested) {
        if (headless) {
            std::this_thread::sleep_for(kHeadlessFrame);
        } else {
            takeInput(idleWaitMs());
        }
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        frame(std::min(dt, kMaxFrameSeconds));
    }
}

void LauncherApp::requestClose() {
    if (play.view().playerInstallRuns()) play.cancelPlayerDownload();
    if (!play.view().gameRuns()) {
        quitRequested = true;
        return;
    }
    hideWindow();
    play.closedWhileGameRuns();
}

void LauncherApp::frame(float dt) {
    dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
    workers.beginFrame();
    elapsed += dt;
    // A completion changes what the window shows.
    if (workers.runCompletions() > 0) pacing.redraw = true;
    watchGame();
    takeFileDialogAnswer();
    // A dropped file and the file dialog's answer are applied as the screens' requests are.
    applyRequests(std::exchange(arrived, ScreenRequests{}));

    if (instanceGuard && instanceGuard->pollShowRequest()) {
        log.logInfo("Another launcher was started on this data folder and asked this one to show");
        if (headless) {
            // Lets tests see that the request arrived.
            std::fputs("show request\n", stdout);
            std::fflush(stdout);
        } else if (!play.view().game.hiddenWhilePlaying) {
            showWindow();
        }
    }
    if (quitAfterSeconds > 0 && elapsed >= quitAfterSeconds && !closeRequestedByTimer) {
        closeRequestedByTimer = true;
        requestClose();
    }

    updateSelfInFrame(dt);
    if (!options.offline) updateInBackground(dt);

    if (selfUpdate.view().restartPending) {
        quitRequested = true;
        return;
    }
    if (play.view().game.hiddenWhilePlaying || headless || window == nullptr) {
        clearFrameInput(input);
        return;
    }
    pacing.drewLastFrame = false;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    pacing.sinceDraw += dt;
    if (pacing.onDemand && !drawDue()) return;
    // Frames that were not drawn still count for the UI's animations and timers.
    const float uiDt = pacing.onDemand ? pacing.sinceDraw : dt;
    const bool asked = pacing.redraw;  // by an event, a completion or the frame before
    const bool backdropMoves = !pacing.onDemand || asked || elapsed >= pacing.nextBackdropAt;
    if (backdropMoves) pacing.backdropTime = elapsed;
    pacing.sinceDraw = 0;
    pacing.redraw = pacing.input;
    pacing.input = false;
    gfx->resize(w, h);
    ui.requestedScale = requestedGuiScale(options.guiScaleRequest, w, h);
    ui.beginFrame(gfx->renderer, w, h, uiDt, input);
    drawMainWindow();
    ui.cycleFocus(appKeys.tabPressed);
    ui.endFrame();
    // A picture let go is memory the heap keeps unless told.
    if (endBackdropFrame(backgrounds, elapsed)) platform::returnFreeMemory();
    clearFrameInput(input);
    appKeys = AppKeys{};
    const bool focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if (backdropMoves) {
        const double step = focused ? backdropStep(elapsed, kStepFocused, kFadeStepFocused)
                                    : backdropStep(elapsed, kStepUnfocused, kFadeStepUnfocused);
        pacing.nextBackdropAt = elapsed + std::max(step, 0.0);
    }
    const double untilChange = ui.nextChangeAt - ui.time;
    const double change = focused ? untilChange : std::max(untilChange, kChangeStepUnfocused);
    // Another frame on this backdrop is likely: input comes in bursts, an animation runs, or a
    // timer of the UI is due before the slideshow's next step. Not kept by the first frame, whose
    // copy would show the window later: the next frame draws whole and keeps its own.
    gfx->keepBackdropNext =
        pacing.framesDrawn > 0 &&
        (asked || ui.animating || elapsed + std::max(change, 0.0) < pacing.nextBackdropAt);
    gfx->flush();
    if (pacing.captureNext) {
        pacing.captured = gfx->readPixels();
        pacing.captureNext = false;
    }
    gfx->present();
    pacing.drewLastFrame = true;
    if (++pacing.framesDrawn == 1) {
        finishWindowStart();
        // Start-up's decoding and building left free blocks in the heaps that the frames to come
        // will not need.
        platform::returnFreeMemory();
    }

    pacing.nextStepAt = std::min(pacing.nextBackdropAt, elapsed + std::max(change, 0.0));
}

void LauncherApp::handleEvent(const SDL_Event& event) {
    // Pointer, keys, focus, exposure, size: every event can change the picture.
    pacing.redraw = true;
    pacing.input = true;
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        requestClose();
        return;
    }
    if (event.type == SDL_DROPFILE) {
        // A dropped file is a new skin, unless the sign-in screen is over everything.
        const std::string path = event.drop.file != nullptr ? event.drop.file : "";
        SDL_free(event.drop.file);
        if (!path.empty() && !signIn.view().overlay) arrived.skinFile = path;
        return;
    }
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // A pad works from the moment it is plugged in (and those present at start arrive so).
        if (SDL_GameControllerOpen(event.cdevice.which) == nullptr) {
            log.logError(std::string("Could not open a game controller: ") + SDL_GetError());
        }
        return;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // SDL closes whatever is still open when it shuts down.
        SDL_GameControllerClose(SDL_GameControllerFromInstanceID(event.cdevice.which));
        return;
    }
    // The window's pixels may have been lost (exposed, resized, shown): the next frame shows
    // all of them.
    if (event.type == SDL_WINDOWEVENT && gfx) gfx->invalidateFrame();
    applyInputEvent(input, appKeys, event, window != nullptr ? pixelDensity(window) : 1.0f);
    if (input.padUsed && !padHelpShown) {
        padHelpShown = true;
        padHelpUntil = elapsed + kPadHelpSeconds;
    }
}

void LauncherApp::showWindow() {
    if (window == nullptr) return;
    SDL_ShowWindow(window);
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
    // What hideWindow let go is made again as the frames draw it.
    if (gfx) gfx->invalidateFrame();
    pacing.redraw = true;
}

void LauncherApp::hideWindow() {
    if (window == nullptr) return;
    SDL_HideWindow(window);
    // The game has the player now: the pictures, their stretched copies, the previews and the
    // kept frame go until the window shows again.
    releaseBackdropMemory(backgrounds);
    skin.releasePreviews();
    if (gfx) gfx->releaseFrameMemory();
    platform::returnFreeMemory();
    // And the program's and its libraries' pages, until the window shows again.
    if (std::string error; !platform::trimWorkingSet(error)) log.logInfo(error);
}

}  // namespace launcher
