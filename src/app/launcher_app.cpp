#include "app/launcher_app.h"

#include <SDL.h>

#include "base/files.h"
#include "base/launcher_version.h"
#include "gfx/gfx.h"
#include "net/http.h"
#include "platform/single_instance.h"
#include "settings/build_settings.h"

namespace launcher {

LauncherApp::LauncherApp(LauncherOptions startOptions, bool headlessRun)
    : options(std::move(startOptions)),
      dataDir(resolveDataDir(options.dataDir)),
      versionsDir(dataDir / kVersionsDirName),
      accountFile(dataDir / kAccountFileName),
      profilesFile(dataDir / kProfilesFileName),
      headless(headlessRun),
      accountBox(std::make_shared<AccountBox>()),
      selfUpdate(log, launcherVersion()) {
    if (options.apiBase.empty()) options.apiBase = builtInApiBase();
}

LauncherApp::~LauncherApp() {
    // The waiting sign-in stops now, so that its worker ends within moments.
    signIn.cancel();
    if (gfx) {
        destroyBackgrounds(backgrounds);
        skin.releasePreviews();
        gfx->shutdown();
    }
    if (window != nullptr) {
        windowCover.stop();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) SDL_Quit();
    // Jobs borrow http and accountClient: stop them first (each after its running job returns).
    workers.stopAll();
    play.releaseGame();
    log.closeLog();
}

void LauncherApp::adoptInstanceGuard(std::unique_ptr<platform::SingleInstance> guard) {
    instanceGuard = std::move(guard);
}

}  // namespace launcher
