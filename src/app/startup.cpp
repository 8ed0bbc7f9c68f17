// Start-up steps, the window, the first state and the shutdown of LauncherApp.
#include <SDL.h>

#include <system_error>
#include <thread>

#include "app/launcher_app.h"
#include "assets/assets.h"
#include "base/files.h"
#include "base/image.h"
#include "gfx/gfx.h"
#include "net/http.h"
#include "net/url.h"
#include "platform/file_system.h"
#include "platform/folder_trust.h"
#include "platform/names.h"
#include "settings/build_settings.h"
#include "ui/ui_art.h"

namespace launcher {

StartupStatus LauncherApp::start() {
    openLauncherLog();
    if (!setUpServices()) return {false, 2, "The account server's address was refused"};
    selfUpdate.start();
    if (!headless && !openWindow()) return {false, 1, "The window could not be opened"};
    prepareFirstState();
    return {};
}

void LauncherApp::openLauncherLog() {
    // The folder will hold the login, the identity key and the game's programs: owner-only, and
    // not used at all when someone else could change them.
    const platform::PrivateFolder folder = makeDataFolderPrivate(dataDir);
    std::string reason;
    dataFolderUsable = platform::folderIsPrivate(dataDir, reason);
    if (dataFolderUsable) log.openLog(dataDir / kLogFileName, false);
    log.logInfo("Brickwald Launcher " + selfUpdate.view().launcherVersion + " (" +
                platform::releasePlatformName() + ")");
    log.logInfo("Data folder: " + toUtf8(dataDir));
    if (!dataFolderUsable) {
        options.offline = true;
        log.logError("The data folder " + toUtf8(dataDir) + " is not yours alone (" + reason +
                     "): the launcher stores nothing there and stays offline. Choose a folder of "
                     "your own with --dir.");
    } else if (folder == platform::PrivateFolder::tightened) {
        log.logInfo("The data folder was open to other users; it is now private to you");
    }
}

bool LauncherApp::setUpServices(std::unique_ptr<Http> client) {
    if (!isAllowedUrl(options.apiBase + "/")) {
        log.logError("Refusing the API address " + options.apiBase +
                     ": https only (or http on this machine)");
        return false;
    }
    trustedKeys = loadTrustedKeys();
    // Whether the client works is asked later, from a job (prepareFirstState): on Linux the
    // question loads the network library, which nothing before the first frame needs.
    http = client ? std::move(client)
                  : makeHttp("Brickwald-Launcher/" + selfUpdate.view().launcherVersion);
    accountClient = std::make_unique<AccountClient>(*http, options.apiBase);
    return true;
}

bool LauncherApp::openWindow() {
    // Windows: the window follows the display's scale. Sizes are in points, 1/96 inch (the
    // window's 1100 x 680 are 1650 x 1020 pixels at 144 DPI), and the picture is drawn at the
    // display's own pixels, which the GUI scale is chosen from, instead of being drawn at 96 DPI
    // and stretched blurry by the system. Other systems ignore both hints.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        log.logError(std::string("Could not start SDL: ") + SDL_GetError());
        return false;
    }
    sdlStarted = true;
    // What the first frame shows is made on threads of their own while the window and the
    // renderer start: its picture (in the window's words for the software back end), its vignette
    // and bands (for the window's size as asked for: its pixels where the system does not scale
    // it) and the UI's font and sprites. Not earlier: until SDL has started, the process has no
    // thread but this one. SDL's start reads the input method's compose table a character at a
    // time, and each read takes its stream's lock once a process has a second thread (about a
    // third more time); it may also fork a helper (D-Bus), whose child a sanitizer's allocator,
    // locked by another thread at the fork, would leave stuck.
    const bool software = options.renderer == "software";
    decodeFirstBackground(backgrounds, software);
    if (software) {
        const int w = options.width;
        const int h = options.height;
        prepareBackdropOverlays(
            backgrounds, w, h,
            chooseGuiScale(requestedGuiScale(options.guiScaleRequest, w, h), w, h));
    }
    UiImages uiImages;
    std::jthread uiImagesThread(
        [&uiImages] { uiImages = makeUiImages(); });  // joined before it goes
    window = SDL_CreateWindow("Brickwald Launcher", SDL_WINDOWPOS_UNDEFINED,
                              SDL_WINDOWPOS_UNDEFINED, options.width, options.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        log.logError(std::string("Could not open the window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window, 720, 460);

    gfx = std::make_unique<Gfx>();
    if (!gfx->init(window, options.renderer)) {
        log.logError("Could not start the renderer (try --renderer opengl)");
        return false;
    }
    skin.attachRenderer(gfx.get());
    uiImagesThread.join();
    ui.requestedScale = options.guiScaleRequest;
    if (!buildUiArt(ui, *gfx, std::move(uiImages))) log.logError("Some UI art failed to load");

    int w = 1, h = 1;
    gfx->outputSize(w, h);
    ui.beginFrame(gfx->renderer, w, h, 0, input);
    ui.endFrame();
    loadBackgrounds(backgrounds, *gfx);
    SDL_StartTextInput();
    const std::string name = gfx->backendName();
    log.logInfo("Renderer: " + (name.empty() ? std::string("none") : name));
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window, &pointsW, &pointsH);
    log.logInfo("Window: " + std::to_string(pointsW) + " x " + std::to_string(pointsH) +
                " points, " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, GUI scale " + std::to_string(ui.guiScale));
    return true;
}

void LauncherApp::finishWindowStart() {
    // Where the window system says so, a window that others cover draws no frames.
    windowCover.watch(window);
    // Pads are a convenience: without them (or their subsystem) everything works by mouse and
    // keyboard as before. Those plugged in already arrive as events of the next frames.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log.logError(std::string("Game controllers are not available: ") + SDL_GetError());
    }
    const AssetData iconFile = findAsset("launcher/icon.png");
    Image icon = decodePng({iconFile.data, static_cast<std::size_t>(iconFile.size)});
    if (icon.width > 0) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                               icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface != nullptr) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
}

void LauncherApp::prepareFirstState() {
    if (dataFolderUsable) {
        profiles.loadProfiles(profilesFile);
        if (!profiles.loadMessage.empty()) log.logError(profiles.loadMessage);
    } else {
        profiles.currentProfile();  // the default profile, kept in memory only
    }
    if (!options.profile.empty()) {
        if (profiles.findProfile(options.profile) >= 0) {
            profiles.selectedProfile = options.profile;
        } else {
            log.logError("No profile named " + options.profile);
        }
    }
    if (const int removed = dataFolderUsable ? removeInstallLeftovers(versionsDir) : 0;
        removed > 0) {
        log.logInfo("Removed " + std::to_string(removed) + " leftovers of interrupted installs");
    }
    scanInstalledVersions();
    nav.page = Page::news;
    if (dataFolderUsable) loadSavedLogin();
    rebuildNews();

    const auto stayOffline = [this] {
        connectivity.note(ApiErrorKind::Unreachable);
        if (signIn.view().phase == SignInPhase::saved) signIn.keepOffline();
        log.logInfo("Offline: nothing will be fetched");
    };
    if (options.offline) {
        stayOffline();
        return;
    }
    // The first job asks whether the HTTP client works, off the UI thread (on Linux the question
    // loads the network library). When it does not, its completion makes the run offline as an
    // offline start is; the exchanges posted behind it fail with the same sentence.
    workers.general.post([this, client = http.get(), stayOffline]() -> Completion {
        std::string reason;
        if (client->available(reason)) return {};
        return [this, reason, stayOffline] {
            log.logError(reason);
            options.offline = true;
            stayOffline();
        };
    });
    if (signIn.view().phase == SignInPhase::saved) refreshAccount();
    fetchManifests(false);
    fetchNews();
    checkSelfUpdate();
}

int LauncherApp::shutDown() {
    // Every exchange still running (the downloads, a slow manifest fetch) ends now, so that the
    // workers, which the process waits for, return within a moment.
    play.cancelAll();
    selfUpdate.cancel();
    verify.cancel();
    if (http) http->cancel();
    storeProfiles();
    if (selfUpdate.view().restartPending && !restartLauncher()) return 1;
    return 0;
}

void LauncherApp::storeProfiles() {
    if (dataFolderUsable) profiles.saveProfiles(profilesFile, log);
}

}  // namespace launcher
