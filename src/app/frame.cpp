// The frame loop and event translation; app_screens.cpp draws the window's contents.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/launcher_app.h"
#include "gfx/gfx.h"
#include "platform/single_instance.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Headless runs have no presentation to pace the loop; this keeps them from spinning.
constexpr auto kHeadlessFrame = std::chrono::milliseconds(10);
constexpr int kHiddenWaitMs = 100;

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

}  // namespace

// The frame's input holds one key press of each kind and the text typed in order, so two key
// presses (two Backspaces, or a letter then Backspace) in one frame would lose one or swap their
// order. On a slow frame, a key press or text that meets typing already taken this frame waits
// in SDL's queue for the next frame; everything else is taken at once.
void LauncherApp::takeEventsForThisFrame() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        const bool typedThisFrame =
            input.keys != 0 || !input.text.empty() || appKeys.tabPressed || appKeys.escapePressed;
        if (isTyping(event) && typedThisFrame) break;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        handleEvent(event);
    }
}

int requestedGuiScale(int guiOption, int widthPx, int heightPx) {
    if (guiOption > 0) return guiOption;
    const int f = std::min(heightPx / 300, widthPx / 480);
    return f < 2 ? 1 : f;
}

void LauncherApp::runLoop() {
    auto last = std::chrono::steady_clock::now();
    while (!quitRequested) {
        if (headless) {
            std::this_thread::sleep_for(kHeadlessFrame);
        } else {
            SDL_Event event;
            const bool got = game.hiddenWhilePlaying
                                 ? SDL_WaitEventTimeout(&event, kHiddenWaitMs) != 0
                                 : SDL_PollEvent(&event) != 0;
            if (got) {
                handleEvent(event);
                takeEventsForThisFrame();
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        frame(std::min(dt, kMaxFrameSeconds));
    }
}

void LauncherApp::requestClose() {
    if (play.foregroundInstall && play.installingForPlayer) play.foregroundInstall->cancel = true;
    const bool gameRuns = game.gameProcess.process && !game.gameProcess.ended;
    if (!gameRuns) {
        quitRequested = true;
        return;
    }
    hideWindow();
    game.hiddenWhilePlaying = true;
    game.quitWhenGameEnds = true;
}

void LauncherApp::frame(float dt) {
    dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
    workers.beginFrame();
    elapsed += dt;
    workers.runCompletions();
    watchGame();
    takeFileDialogAnswer();

    if (instanceGuard && instanceGuard->pollShowRequest()) {
        log.logInfo("Another launcher was started on this data folder and asked this one to show");
        if (headless) {
            // Lets tests see that the request arrived.
            std::fputs("show request\n", stdout);
            std::fflush(stdout);
        } else if (!game.hiddenWhilePlaying) {
            showWindow();
        }
    }
    if (quitAfterSeconds > 0 && elapsed >= quitAfterSeconds && !closeRequestedByTimer) {
        closeRequestedByTimer = true;
        requestClose();
    }

    if (!selfUpdate.launcherPath.empty()) {
        selfUpdate.cleanupTimer -= dt;
        if (selfUpdate.cleanupTimer <= 0) {
            selfUpdate.cleanupTimer = 30;
            cleanUpOldLaunchers();
        }
    }
    if (selfUpdate.state == SelfUpdateState::Ready) {
        if (!workers.installs.busy() && elapsed - selfUpdate.readyAt > 1.5) {
            log.logInfo("Restarting into the new launcher");
            selfUpdate.restartPending = true;
        }
    } else if (selfUpdate.state == SelfUpdateState::Idle ||
               selfUpdate.state == SelfUpdateState::Failed ||
               selfUpdate.state == SelfUpdateState::CannotUpdate) {
        selfUpdate.retryTimer -= dt;
        if (selfUpdate.retryTimer <= 0) checkSelfUpdate();
    }
    if (!options.offline) updateInBackground(dt);

    if (selfUpdate.restartPending) {
        quitRequested = true;
        return;
    }
    if (game.hiddenWhilePlaying || headless || window == nullptr) {
        clearFrameInput(input);
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    gfx->resize(w, h);
    ui.requestedScale = requestedGuiScale(options.guiScaleRequest, w, h);
    ui.beginFrame(gfx->renderer, w, h, dt, input);
    drawMainWindow();
    ui.endFrame();
    clearFrameInput(input);
    appKeys = AppKeys{};
    gfx->flush();
    gfx->present();
}

void LauncherApp::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        requestClose();
        return;
    }
    if (event.type == SDL_DROPFILE) {
        // A dropped file is a new skin, unless the sign-in screen is over everything.
        const std::string path = event.drop.file != nullptr ? event.drop.file : "";
        SDL_free(event.drop.file);
        if (!path.empty() && !signIn.overlay) chooseSkinFile(path);
        return;
    }
    applyInputEvent(input, appKeys, event, window != nullptr ? pixelDensity(window) : 1.0f);
}

void LauncherApp::showWindow() {
    if (window == nullptr) return;
    SDL_ShowWindow(window);
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
}

void LauncherApp::hideWindow() {
    if (window != nullptr) SDL_HideWindow(window);
}

}  // namespace launcher
