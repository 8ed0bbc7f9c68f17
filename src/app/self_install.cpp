#include "app/self_install.h"

#include "app/launcher_app.h"
#include "base/version.h"

namespace launcher {

std::optional<int> selfInstall(LauncherApp& app) {
    const bool installMode = app.options.installMode;
    if (!installMode && (app.options.noInstall || app.selfUpdate.launcherVersion == "dev")) {
        return std::nullopt;
    }
    if (!isValidVersion(app.selfUpdate.launcherVersion)) {
        app.log.logError("This launcher's version isn't one: it won't install");
        return installMode ? std::optional<int>(2) : std::nullopt;
    }
    // Where the launcher would be installed is not known on this system yet: a normal run goes on
    // from where it is without a word; --install reports it.
    if (!installMode) return std::nullopt;
    app.log.logError("Can't tell where to install the launcher: it runs from here");
    return 1;
}

int uninstallLauncher(LauncherApp& app, bool /*ask*/) {
    app.log.logError("Can't tell where the launcher is installed");
    return 1;
}

}  // namespace launcher
